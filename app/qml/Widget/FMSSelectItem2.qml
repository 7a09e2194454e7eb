import QtQuick 2.12
import "../Common"

// Label of one key on the mouse picture, left-aligned (right of the mouse):
// the key's picture and name, and the name of the function bound to it.
Rectangle {
    id: root

    property int keyType: 0
    property alias caption: captionText.text
    property url picture
    property bool chosen: false
    property bool mirrored: false
    property string functionName: ""
    readonly property bool hovered: area.containsMouse

    signal clicked()

    function refresh() {
        var name = KFuncCommon.getNameByKeyValye("" + KConfigCommon.getValueByKeyType(keyType))
        functionName = name !== "" ? name : qsTr("None")
    }

    width: KStyle.px(196)
    height: KStyle.px(54)
    radius: KStyle.px(10)
    color: chosen ? "#f3f7ff" : "#ffffff"
    border.color: chosen ? KStyle.accent : hovered ? "#b9c8ee" : "#e3e8f2"
    border.width: chosen ? 1.5 : 1

    KPicture {
        id: thumb
        x: root.mirrored ? root.width - width - KStyle.px(10) : KStyle.px(10)
        anchors.verticalCenter: parent.verticalCenter
        width: KStyle.px(30)
        height: KStyle.px(40)
        source: root.picture
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        x: root.mirrored ? KStyle.px(12) : thumb.x + thumb.width + KStyle.px(10)
        width: root.width - thumb.width - KStyle.px(34)
        spacing: KStyle.px(2)
        Text {
            id: captionText
            width: parent.width
            horizontalAlignment: root.mirrored ? Text.AlignRight : Text.AlignLeft
            color: KStyle.secondary2
            font.pixelSize: KStyle.px(11)
            elide: Text.ElideRight
        }
        Text {
            objectName: "keyFunction" + root.keyType
            width: parent.width
            horizontalAlignment: root.mirrored ? Text.AlignRight : Text.AlignLeft
            text: root.functionName
            color: root.chosen ? "#286bfc" : "#9eabc8"
            font.pixelSize: KStyle.px(14)
            elide: Text.ElideRight
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    Connections {
        target: KConfigCommon
        function onSigKeyValueChange(keyType, value) {
            root.refresh()
        }
    }

    Component.onCompleted: refresh()
}
