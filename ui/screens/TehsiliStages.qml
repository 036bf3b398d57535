import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The Tahsili map comes later: the screen says so and leads back.
Item {
    id: screen

    width: 1280
    height: 720

    ComingSoonPanel {}

    GameButton {
        objectName: "btnTehsiliBack"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 508
        width: 260
        height: 64
        icon: "IconBack"
        labelKey: "Back"
        color: Theme.teal
        action: "Tehsili_Stages_BackButton"
        focus: true
        accessibleName: zaviroHost.localized("Back", zaviroHost.revision)
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
