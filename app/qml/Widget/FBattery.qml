import QtQuick 2.12
import "../Common"

// Battery gauge of the head bar: outline picture, level bar and "N%".
Item {
    id: root

    // 0 to 100; below 0 the level is not known yet.
    property int level: FSwitchFunction ? FSwitchFunction.battery : -1
    readonly property bool low: level >= 0 && level <= 10

    implicitWidth: picture.width + KStyle.px(6) + value.implicitWidth
    implicitHeight: KStyle.px(16)

    KPicture {
        id: picture
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: KStyle.px(28)
        height: KStyle.px(14)
        source: "qrc:/func/battery.png"

        Rectangle {
            x: KStyle.px(3)
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: 0
            height: parent.height - KStyle.px(6)
            width: Math.max(0, (KStyle.px(28) * 23 / 28 - KStyle.px(4)) * Math.max(0, Math.min(100, root.level)) / 100)
            radius: KStyle.px(1.5)
            color: root.low ? "#FF4C4C" : "#3B99FC"
        }
    }

    Text {
        id: value
        anchors.left: picture.right
        anchors.leftMargin: KStyle.px(6)
        anchors.verticalCenter: parent.verticalCenter
        text: (root.level >= 0 ? root.level : "--") + "%"
        color: root.low ? "#FF4C4C" : "#c9cfdc"
        font.pixelSize: KStyle.px(12)
    }
}
