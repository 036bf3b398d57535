import QtQuick
import "theme.js" as Theme
import "modal.js" as Modal

// Asks whether an e-mail held by a social account becomes an ordinary
// account with the details just typed. The code writes both texts.
Item {
    id: dialog

    anchors.fill: parent
    z: 101

    // The keyboard starts on "cancel": Enter alone never converts; Escape
    // cancels.
    property bool keepsKeyboard: true
    property Item returnFocus: null
    onVisibleChanged: Modal.follow(dialog, cancelButton, Window.activeFocusItem, Window.contentItem)
    Keys.onEscapePressed: cancelButton.activate()

    Accessible.role: Accessible.Dialog
    Accessible.name: title.text
    Accessible.description: first.text + " " + second.text

    Overlay {}

    Card {
        anchors.centerIn: parent
        width: 720
        height: 430

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: -50
            width: 100
            height: 100
            radius: 50
            color: Theme.teal
            border.color: Theme.white
            border.width: 5

            Image {
                anchors.centerIn: parent
                width: 60
                height: 60
                sourceSize: Qt.size(60, 60)
                source: "../images/IconUserPlus.svg"
            }
        }
        LocalizedText {
            id: title
            Accessible.role: Accessible.Heading
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 58
            width: parent.width - 80
            key: "ConvertAccountTitle"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 30
            font.bold: true
        }
        Text {
            id: first
            objectName: "UpdateAccountUserMessage1"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 112
            width: parent.width - 80
            height: 80
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.ink
            font.family: Theme.bodyFont
            font.pixelSize: 23
            fontSizeMode: Text.Fit
            minimumPixelSize: 14
        }
        Text {
            id: second
            objectName: "UpdateAccountUserMessage2"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 196
            width: parent.width - 80
            height: 96
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.inkSoft
            font.family: Theme.bodyFont
            font.pixelSize: 21
            fontSizeMode: Text.Fit
            minimumPixelSize: 14
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 318
            spacing: 28

            GameButton {
                objectName: "btnConvertContinue"
                width: 240
                height: 68
                color: Theme.teal
                labelKey: "Continue"
                action: "UpdatesocialAccountInformation"
            }
            GameButton {
                id: cancelButton
                objectName: "btnConvertCancel"
                width: 240
                height: 68
                color: Theme.red
                labelKey: "Cancel"
                action: "ConfirmationUserMessage_Controller.CloseUserMessage"
            }
        }
    }
}
