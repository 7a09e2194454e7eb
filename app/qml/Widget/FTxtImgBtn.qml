import QtQuick 2.12
import "../Common"

// Picture above its text (text "#959daf", hovered "#4c84ff").
Item {
    id: root

    property url normalImg
    property url hoverImg
    property alias text: label.text
    property int imgSize: 22
    property int fontSize: 12
    property bool checked: false
    readonly property bool hovered: area.containsMouse
    readonly property bool lit: hovered || checked

    signal clicked()

    implicitWidth: Math.max(KStyle.px(imgSize), label.implicitWidth)
    implicitHeight: KStyle.px(imgSize) + KStyle.px(4) + label.implicitHeight

    KPicture {
        id: picture
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: KStyle.px(root.imgSize)
        height: width
        source: root.lit && root.hoverImg.toString() !== "" ? root.hoverImg : root.normalImg
    }

    Text {
        id: label
        anchors.top: picture.bottom
        anchors.topMargin: KStyle.px(4)
        anchors.horizontalCenter: parent.horizontalCenter
        color: root.lit ? KStyle.accent : KStyle.secondary2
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
