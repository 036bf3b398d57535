import QtQuick
import "../components/theme.js" as Theme

// The exam runs in its page, which the web view lays over this screen; the
// screen itself only shows while the page loads.
Item {
    id: screen

    width: 1280
    height: 720

    Rectangle {
        anchors.fill: parent
        color: Theme.card
    }

    Text {
        objectName: "txtExamLoading"
        anchors.centerIn: parent
        // Under a shown page the wait is over: a reader must not find it.
        visible: !zaviroHost.pageShown
        text: "جارٍ تحميل الاختبار…"
        font.pixelSize: 32
        color: Theme.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
