import QtQuick
import QtMultimedia

// A picture surface for video: players draw into its sink.
Item {
    id: surface

    property string image
    property alias videoSink: output.videoSink

    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectFit
    }
}
