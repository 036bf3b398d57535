import QtQuick
import "theme.js" as Theme

// The score ring: a track and an arc filled to `fillAmount` (0 to 1) from
// the top, clockwise. `image` names the ring's look: "GreenCircleSprite" for
// a score of one half or more, "RedSCircleprite" below.
Item {
    id: ring

    property string image: "RedSCircleprite"
    property real fillAmount: 0
    property int thickness: 30
    readonly property color arcColor: ring.image === "GreenCircleSprite" ? Theme.green : Theme.red

    implicitWidth: 300
    implicitHeight: 300

    onFillAmountChanged: canvas.requestPaint()
    onArcColorChanged: canvas.requestPaint()

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - 2 * ring.thickness - 16
        height: width
        radius: width / 2
        color: Theme.card
        border.color: "#EADBB5"
        border.width: 2
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        antialiasing: true
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var r = (Math.min(width, height) - ring.thickness) / 2
            var cx = width / 2
            var cy = height / 2
            ctx.lineWidth = ring.thickness
            ctx.lineCap = "round"
            ctx.strokeStyle = "#F0E2BE"
            ctx.beginPath()
            ctx.arc(cx, cy, r, 0, 2 * Math.PI)
            ctx.stroke()
            var amount = Math.max(0, Math.min(1, ring.fillAmount))
            if (amount <= 0)
                return
            ctx.strokeStyle = ring.arcColor
            ctx.beginPath()
            // A whole score is a whole ring: an arc back to its own start
            // leaves a seam where the two round ends meet.
            if (amount >= 0.999) {
                ctx.lineCap = "butt"
                ctx.arc(cx, cy, r, 0, 2 * Math.PI)
            } else {
                ctx.arc(cx, cy, r, -Math.PI / 2, -Math.PI / 2 + amount * 2 * Math.PI)
            }
            ctx.stroke()
        }
    }
}
