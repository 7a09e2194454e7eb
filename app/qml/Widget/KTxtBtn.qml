import QtQuick 2.12
import "../Common"

// Text button: normal and hovered colour, optionally underlined, centred or
// left-aligned.
Item {
    id: root

    property alias text: label.text
    property color normalColor: KStyle.accent
    property color hoverColor: KStyle.accentLight
    property bool underline: false
    property bool centered: true
    property int fontSize: 13
    property string toolTip: ""
    readonly property bool hovered: area.containsMouse

    signal clicked()

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        anchors.fill: parent
        horizontalAlignment: root.centered ? Text.AlignHCenter : Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: root.hovered ? root.hoverColor : root.normalColor
        font.pixelSize: KStyle.px(root.fontSize)
        font.underline: root.underline
        elide: Text.ElideRight
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    KToolTip {
        shown: root.toolTip !== "" && root.hovered
        text: root.toolTip
    }
}
