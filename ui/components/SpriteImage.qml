import QtQuick

// A picture the code chooses by sprite name (ui/images/<image>.svg).
Item {
    id: sprite

    property string image

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(Math.max(1, sprite.width), Math.max(1, sprite.height))
        source: sprite.image !== "" ? "../images/" + sprite.image + ".svg" : ""
    }
}
