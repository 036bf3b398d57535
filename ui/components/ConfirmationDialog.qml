import QtQuick
import "theme.js" as Theme
import "modal.js" as Modal

// The yes/no question dialog.
Item {
    id: dialog

    anchors.fill: parent
    z: 101

    // The keyboard starts on "no": Enter alone never confirms; Escape is "no".
    property bool keepsKeyboard: true
    property Item returnFocus: null
    onVisibleChanged: Modal.follow(dialog, noButton, Window.activeFocusItem, Window.contentItem)
    Keys.onEscapePressed: noButton.activate()

    Accessible.role: Accessible.Dialog
    Accessible.name: heading.text
    Accessible.description: message.text

    Overlay {}

    Card {
        anchors.centerIn: parent
        width: 660
        height: 380

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: -44
            width: 92
            height: 92
            sourceSize: Qt.size(92, 92)
            source: "../images/IconQuestionMark.svg"
        }
        Text {
            id: heading
            objectName: "ConfirmationMessageHeading"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 60
            width: parent.width - 80
            horizontalAlignment: Text.AlignHCenter
            text: "تأكيد"
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 30
            font.bold: true
        }
        Text {
            id: message
            objectName: "ConfirmationUserMessage"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 118
            width: parent.width - 80
            height: 120
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.inkSoft
            font.family: Theme.bodyFont
            font.pixelSize: 23
            fontSizeMode: Text.Fit
            minimumPixelSize: 14
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 266
            spacing: 28

            GameButton {
                objectName: "btnConfirmYes"
                width: 220
                height: 68
                color: Theme.teal
                labelKey: "Yes"
                action: "ConfirmYesClickedMessage"
            }
            GameButton {
                id: noButton
                objectName: "btnConfirmNo"
                width: 220
                height: 68
                color: Theme.red
                labelKey: "No"
                action: "ConfirmationUserMessage_Controller.CloseUserMessage"
            }
        }
    }
}
