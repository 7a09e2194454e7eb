import QtQuick 2.12
import "../Common"

// One media key of the keyboard panel: its picture and name on a key cap
// ("#e5e9f1", "#5288ff" when hovered or chosen).
Rectangle {
    id: root

    property url normalImg
    property url chosenImg
    property alias text: label.text
    property int keyType: 0
    property bool chosen: false
    readonly property bool lit: chosen || area.containsMouse

    signal clicked()

    radius: KStyle.px(8)
    color: lit ? "#5288ff" : "#e5e9f1"
    Behavior on color { ColorAnimation { duration: 120 } }

    KPicture {
        id: picture
        anchors.left: parent.left
        anchors.leftMargin: KStyle.px(14)
        anchors.verticalCenter: parent.verticalCenter
        width: KStyle.px(22)
        height: width
        source: root.lit ? root.chosenImg : root.normalImg
    }

    Text {
        id: label
        anchors.left: picture.right
        anchors.leftMargin: KStyle.px(10)
        anchors.right: parent.right
        anchors.rightMargin: KStyle.px(8)
        anchors.verticalCenter: parent.verticalCenter
        color: root.lit ? "#ffffff" : "#343434"
        font.pixelSize: KStyle.px(13)
        elide: Text.ElideRight
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
