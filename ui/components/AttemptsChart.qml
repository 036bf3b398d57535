import QtQuick
import "theme.js" as Theme

// The percentages of a level's attempts as a small line chart, first attempt
// at the right (the reading start). `points` is "75,12,0". A long history
// shows its latest attempts.
Item {
    id: chart

    property string points
    // How many attempts there are; `points` may hold only the latest of them.
    property int count: chart.all.length
    readonly property int latest: 30
    readonly property var all: chart.points === "" ? [] : chart.points.split(",").map(Number)
    readonly property var values: chart.all.slice(-chart.latest)
    readonly property int firstNumber: Math.max(chart.count, chart.all.length) - chart.values.length + 1

    function hindi(n) {
        var digits = "٠١٢٣٤٥٦٧٨٩"
        return String(n).replace(/[0-9]/g, function (d) {
            return digits[Number(d)]
        })
    }

    Accessible.role: Accessible.Chart
    Accessible.name: (Math.max(chart.count, chart.all.length) > chart.latest ? "نسب آخر " + hindi(chart.latest) + " محاولة: " : "نسب المحاولات: ") + chart.values.map(function (v) {
        return hindi(v) + " %"
    }).join("، ")

    onValuesChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var left = 46, right = 16, top = 16, bottom = 34
            var w = width - left - right, h = height - top - bottom
            ctx.font = "15px 'Noto Sans Arabic'"
            ctx.fillStyle = Theme.inkSoft
            ctx.strokeStyle = "#E8D6A8"
            ctx.lineWidth = 1
            for (var g = 0; g <= 100; g += 50) {
                var gy = top + h - h * g / 100
                ctx.beginPath()
                ctx.moveTo(left, gy)
                ctx.lineTo(left + w, gy)
                ctx.stroke()
                ctx.textAlign = "right"
                ctx.fillText(hindi(g), left - 8, gy + 5)
            }
            var n = chart.values.length
            if (n === 0)
                return
            var step = n > 1 ? w / (n - 1) : 0
            function px(i) { return n > 1 ? left + w - i * step : left + w / 2 }
            function py(v) { return top + h - h * Math.max(0, Math.min(100, v)) / 100 }
            ctx.strokeStyle = Theme.teal
            ctx.lineWidth = 4
            ctx.lineJoin = "round"
            ctx.beginPath()
            for (var i = 0; i < n; ++i) {
                if (i === 0)
                    ctx.moveTo(px(i), py(chart.values[i]))
                else
                    ctx.lineTo(px(i), py(chart.values[i]))
            }
            ctx.stroke()
            var every = Math.max(1, Math.ceil(n / 6))
            for (var j = 0; j < n; ++j) {
                ctx.fillStyle = chart.values[j] >= 50 ? Theme.green : Theme.red
                ctx.beginPath()
                ctx.arc(px(j), py(chart.values[j]), n > 12 ? 4 : 7, 0, 2 * Math.PI)
                ctx.fill()
                if (j % every === 0 || j === n - 1) {
                    ctx.fillStyle = Theme.ink
                    ctx.textAlign = "center"
                    ctx.fillText(hindi(chart.firstNumber + j), px(j), top + h + 24)
                    if (n <= 12)
                        ctx.fillText(hindi(chart.values[j]), px(j), py(chart.values[j]) - 14)
                }
            }
        }
    }
}
