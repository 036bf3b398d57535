import QtQuick
import "../components"
import "../components/theme.js" as Theme

// The first screen: the map unrolls while the game gets ready. Its texts are
// written here, since the resource file is not loaded yet.
Item {
    id: screen

    width: 1280
    height: 720

    MapBackground {}

    Image {
        id: logo
        anchors.horizontalCenter: parent.horizontalCenter
        y: 92
        width: 200
        height: 200
        sourceSize: Qt.size(200, 200)
        source: "../images/Logo.svg"

        SequentialAnimation on y {
            loops: Animation.Infinite
            running: screen.visible
            NumberAnimation { from: 92; to: 80; duration: 900; easing.type: Easing.InOutSine }
            NumberAnimation { from: 80; to: 92; duration: 900; easing.type: Easing.InOutSine }
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 300
        text: "زافيرو"
        color: Theme.night
        font.family: Theme.titleFont
        font.pixelSize: 64
        font.bold: true
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 392
        text: "رحلتك نحو التفوق في اختبار القدرات"
        color: Theme.inkSoft
        font.family: Theme.bodyFont
        font.pixelSize: 26
    }
    FillImage {
        objectName: "FillBar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 480
        width: 640
        height: 44
        image: "LoadingBarFill"
        fillAmount: 0
    }
    Text {
        objectName: "Percentage"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 540
        text: "٠%"
        color: Theme.orangeDark
        font.family: Theme.titleFont
        font.pixelSize: 34
        font.bold: true
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 596
        text: "نجهّز لك الخريطة…"
        color: Theme.inkSoft
        font.family: Theme.bodyFont
        font.pixelSize: 22
    }
    Text {
        objectName: "txtError"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        visible: false
        color: Theme.red
        font.family: Theme.bodyFont
        font.pixelSize: 16
        wrapMode: Text.WrapAnywhere
        maximumLineCount: 4
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
    }
}
