import QtQuick

// What every control is made on: a tap tells the host the control's name, the
// action the layout binds to it and the action's literal arguments.
Item {
    id: control

    property string action
    property var actionArgs: []
    readonly property bool pressed: area.pressed
    property bool hovered: area.containsMouse
    // What a screen reader says; every control sets it to its Arabic label.
    property string accessibleName

    // The same as a tap: Tab reaches every control, Enter or Space uses it.
    function activate() {
        zaviroHost.tapped(control.objectName, control.action, control.actionArgs)
    }

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: control.accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: control.activate()
    Keys.onReturnPressed: control.activate()
    Keys.onEnterPressed: control.activate()
    Keys.onSpacePressed: control.activate()

    scale: area.pressed ? 0.96 : 1.0
    Behavior on scale {
        NumberAnimation {
            duration: 90
        }
    }

    // Where the keyboard is.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -5
        radius: 14
        color: "transparent"
        border.color: "#F28B30"
        border.width: 3
        visible: control.activeFocus
        z: 10
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: control.activate()
    }
}
