import QtQuick
import "../components"
import "../components/theme.js" as Theme

// Comes with a later version; until then it says so and leads back.
Item {
    id: screen

    width: 1280
    height: 720

    ComingSoonPanel {}

    GameButton {
        objectName: "btnComingSoonBack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 508
        width: 260
        height: 64
        icon: "IconBack"
        labelKey: "Back"
        color: Theme.teal
        action: "NavigateToBackScene"
        actionArgs: ["QudratStages"]
        focus: true
    }
}
