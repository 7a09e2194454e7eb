import QtQuick 2.12
import "../Common"

// Picture followed by its text; both turn to the hover look under the pointer
// or while checked.
Item {
    id: root

    property url normalImg
    property url hoverImg
    property alias text: label.text
    property int imgSize: 20
    property int fontSize: 13
    property color normalColor: KStyle.secondary2
    property color hoverColor: KStyle.accent
    property bool checked: false
    readonly property bool hovered: area.containsMouse
    readonly property bool lit: hovered || checked
    readonly property Item pictureItem: picture

    signal clicked()

    implicitWidth: KStyle.px(imgSize) + KStyle.px(6) + label.implicitWidth
    implicitHeight: Math.max(KStyle.px(imgSize), label.implicitHeight)

    KPicture {
        id: picture
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: KStyle.px(root.imgSize)
        height: width
        source: root.lit && root.hoverImg.toString() !== "" ? root.hoverImg : root.normalImg
    }

    Text {
        id: label
        anchors.left: picture.right
        anchors.leftMargin: KStyle.px(6)
        anchors.verticalCenter: parent.verticalCenter
        color: root.lit ? root.hoverColor : root.normalColor
        font.pixelSize: KStyle.px(root.fontSize)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
