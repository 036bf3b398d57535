import QtQuick
import "theme.js" as Theme

// The yes/no question dialog.
Item {
    id: dialog

    anchors.fill: parent
    z: 101

    // The keyboard starts on "no": Enter alone never confirms.
    onVisibleChanged: {
        if (visible)
            noButton.forceActiveFocus()
        else if (parent && keyboardWasHere())
            parent.forceActiveFocus()
    }
    // Whether the keyboard is inside this (now hidden) item, or nowhere.
    function keyboardWasHere() {
        for (var i = Window.activeFocusItem; i; i = i.parent) {
            if (i === dialog)
                return true
        }
        return Window.activeFocusItem === null || Window.activeFocusItem === Window.contentItem
    }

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
            objectName: "ConfirmationMessageHeading"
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
            objectName: "ConfirmationUserMessage"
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
