import QtQuick
import "theme.js" as Theme
import "modal.js" as Modal

// The message dialog: a heading, one message and a button whose sprite tells
// an error from a success.
Item {
    id: dialog

    anchors.fill: parent
    z: 100

    // The keyboard goes to the dialog's button while it shows, and back to
    // where it was after; Escape is its button.
    property bool keepsKeyboard: true
    property Item returnFocus: null
    onVisibleChanged: Modal.follow(dialog, okButton, Window.activeFocusItem, Window.contentItem)
    Keys.onEscapePressed: okButton.activate()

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
            source: "../images/IconAlert.svg"
        }
        Text {
            id: heading
            objectName: "txtAlertHeading"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 60
            width: parent.width - 80
            horizontalAlignment: Text.AlignHCenter
            color: Theme.ink
            font.family: Theme.titleFont
            font.pixelSize: 30
            font.bold: true
            elide: Text.ElideRight
        }
        Text {
            id: message
            objectName: "txtUserMessage"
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
        GameButton {
            id: okButton
            objectName: "btnAlert"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 266
            width: 240
            height: 68
            image: "ErrorMessageSprite"
            labelKey: "OK"
            action: "CloseUserMessage"
        }
    }
}
