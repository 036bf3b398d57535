import QtQuick
import "theme.js" as Theme
import "modal.js" as Modal

// Covers the screen while a screen loads or a request runs; its slider
// ("SceneLoadingBar") follows the progress.
Item {
    id: loader

    anchors.fill: parent
    z: 200

    // While it covers the screen no key reaches the controls under it.
    // Escape still passes: it is the way out of a wait (the screen decides).
    property bool keepsKeyboard: true
    property Item returnFocus: null
    onVisibleChanged: Modal.follow(loader, loader, Window.activeFocusItem, Window.contentItem)
    Keys.onPressed: function (event) {
        event.accepted = event.key !== Qt.Key_Escape && event.key !== Qt.Key_Back
    }

    Overlay {}

    Card {
        anchors.centerIn: parent
        width: byHand.visible ? 720 : 440
        height: 250 + (byHand.visible ? byHand.height + 24 : 0) + (cancel.visible ? 90 : 0)

        Image {
            id: compass
            anchors.horizontalCenter: parent.horizontalCenter
            y: 26
            width: 96
            height: 96
            sourceSize: Qt.size(96, 96)
            source: "../images/Compass.svg"

            RotationAnimation on rotation {
                from: 0
                to: 360
                duration: 1600
                loops: Animation.Infinite
                running: loader.visible
            }
        }
        LocalizedText {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 132
            key: "PleaseWait"
            color: Theme.ink
            font.pixelSize: 22
            font.bold: true
        }
        ProgressSlider {
            objectName: "SceneLoadingBar"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 190
            width: 360
        }
        // A sign-in whose browser could not be opened: what to do, the
        // address to open by hand (selectable, to copy), and the way out.
        TextEdit {
            id: byHand
            objectName: "txtOpenByHand"
            visible: false
            anchors.horizontalCenter: parent.horizontalCenter
            y: 236
            width: parent.width - 56
            readOnly: true
            selectByMouse: true
            activeFocusOnPress: false
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
            color: Theme.ink
            font.pixelSize: 17
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        GameButton {
            id: cancel
            objectName: "btnCancelSignIn"
            visible: false
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 22
            width: 240
            height: 64
            labelKey: "Cancel"
            action: "CancelSocialSignIn"
        }
    }
}
