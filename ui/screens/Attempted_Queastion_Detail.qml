import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The review of one answered question: the page of the web view covers this
// screen; what is drawn here shows while the page loads.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    LocalizedText {
        anchors.centerIn: parent
        key: "PleaseWait"
        color: Theme.night
        font.pixelSize: 30
        font.bold: true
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
