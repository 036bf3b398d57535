import QtQuick
import "../components"
import "../components/theme.js" as Theme

// Which test to prepare for.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    TopBar {
        objectName: "TopBar"
    }

    LocalizedText {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 112
        key: "ChooseModuleTitle"
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 42
        font.bold: true
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 196
        spacing: 60

        ModuleCard {
            objectName: "btnQudrat"
            width: 440
            height: 470
            image: "IconQudrat"
            titleKey: "QudratTitle"
            detailKey: "QudratDetail"
            ribbonKey: "StartJourney"
            color: Theme.teal
            action: "Navigate_To_Qudrat_Stages"
            focus: true
            accessibleName: zaviroHost.localized("QudratTitle", zaviroHost.revision)
        }
        ModuleCard {
            objectName: "btnTahsili"
            width: 440
            height: 470
            image: "IconTahsili"
            titleKey: "TahsiliTitle"
            detailKey: "TahsiliDetail"
            ribbonKey: "ComingNextVersion"
            color: Theme.violet
            action: "Navigate_To_Tehsili_Stages"
            accessibleName: zaviroHost.localized("TahsiliTitle", zaviroHost.revision)
        }
    }

    Text {
        objectName: "txtError"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        visible: false
        color: Theme.red
        font.family: Theme.bodyFont
        font.pixelSize: 16
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }

    MessageDialog {
        objectName: "MessageDialoge"
        visible: false
    }
    ConfirmationDialog {
        objectName: "ConfirmationMessageDialoge"
        visible: false
    }
    AsyncLoader {
        objectName: "AsyncLoader"
        visible: false
    }
}
