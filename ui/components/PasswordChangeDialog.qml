import QtQuick
import "theme.js" as Theme
import "modal.js" as Modal

// Says that the password was changed; its button leads on to the map.
Item {
    id: dialog

    anchors.fill: parent
    z: 100

    property bool keepsKeyboard: true
    property Item returnFocus: null
    onVisibleChanged: Modal.follow(dialog, onButton, Window.activeFocusItem, Window.contentItem)

    Accessible.role: Accessible.Dialog
    Accessible.name: heading.text
    Accessible.description: message.text

    Overlay {}

    Card {
        anchors.centerIn: parent
        width: 660
        height: 390

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            y: -52
            width: 104
            height: 104
            sourceSize: Qt.size(104, 104)
            source: "../images/IconVerified.svg"
        }
        Text {
            id: heading
            objectName: "txtPasswordChangeHeading"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 66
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
            objectName: "PasswordChangeMessage"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.horizontalCenter: parent.horizontalCenter
            y: 124
            width: parent.width - 80
            height: 120
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.inkSoft
            font.family: Theme.bodyFont
            font.pixelSize: 24
            fontSizeMode: Text.Fit
            minimumPixelSize: 14
        }
        GameButton {
            id: onButton
            objectName: "btnPasswordChangeContinue"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 274
            width: 280
            height: 68
            image: "SuccessMessageSprite"
            labelKey: "ContinueJourney"
            action: "NavigateToMainExamePage"
        }
    }
}
