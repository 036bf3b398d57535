import QtQuick
import "theme.js" as Theme

// The bar across the top of the main screens. Its buttons pass the screen
// they sit on ("$screen": the host puts in the current screen's name).
Item {
    id: bar

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top
    height: 96
    z: 50

    Rectangle {
        anchors.fill: parent
        anchors.bottomMargin: 8
        color: Theme.night

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 6
            color: Theme.orange
        }
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -4
        spacing: 14

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 62
            height: 62
            sourceSize: Qt.size(62, 62)
            source: "../images/Logo.svg"
        }
        LocalizedText {
            anchors.verticalCenter: parent.verticalCenter
            key: "AppName"
            color: Theme.white
            font.family: Theme.titleFont
            font.pixelSize: 32
            font.bold: true
        }
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        // Clear of the orange rule: the captions end above it.
        anchors.verticalCenterOffset: -10
        spacing: 6

        IconButton {
            objectName: "btnQueastionOfTheDay"
            image: "IconQuestion"
            labelKey: "QuestionOfTheDay"
            color: Theme.orange
            action: "QueastionOfTheDay"
            actionArgs: ["$screen"]
        }
        IconButton {
            objectName: "btnUserProfile"
            image: "IconProfile"
            labelKey: "Profile"
            color: Theme.teal
            action: "DisplayUserProfile"
            actionArgs: ["$screen"]
        }
        IconButton {
            objectName: "btnLogout"
            image: "IconLogout"
            labelKey: "Logout"
            color: Theme.red
            action: "confirmLogout"
        }
        IconButton {
            objectName: "btnBack"
            image: "IconBack"
            labelKey: "Back"
            color: Theme.violet
            action: "NavigateToBackScene"
            actionArgs: ["$screen"]
        }
    }
}
