import QtQuick 2.12
import QtQuick.Controls 2.12
import "../Common"

// The function menu: one group per kind of function, each opening in 300 ms
// onto its functions (radio buttons; file and folder functions with their
// path; the pointer speed slider).
Flickable {
    id: root

    property int currentKey: 0
    property int currentValue: 0
    // Groups as the catalogue names them, with their pictures.
    readonly property var groups: [
        { "title": qsTranslate("KFuncCommon", "Basic function"), "img": "basefunc" },
        { "title": qsTranslate("KFuncCommon", "Media function"), "img": "media" },
        { "title": qsTranslate("KFuncCommon", "Mouse function"), "img": "mousefunc" },
        { "title": qsTranslate("KFuncCommon", "Windows function"), "img": "winFunc" },
        { "title": qsTranslate("KFuncCommon", "Advanced Function"), "img": "topfunc" },
        { "title": qsTranslate("KFuncCommon", "Mouse sensitivity"), "img": "mousespeed", "slider": true }
    ]
    property var funcMap: KFuncCommon.getCommonFuncMap()
    property string openGroup: ""

    signal sigChoose(int code)

    // The functions of one group, in the order of their codes.
    function entries(title) {
        var group = funcMap[title]
        if (group === undefined) {
            console.log("Error: not found itemTitle " + title)
            return []
        }
        var list = []
        for (var code in group)
            list.push({ "code": parseInt(code), "name": group[code] })
        list.sort(function(a, b) { return a.code - b.code })
        return list
    }

    function groupOf(code) {
        for (var i = 0; i < groups.length; ++i) {
            var group = funcMap[groups[i].title]
            if (group !== undefined && group["" + code] !== undefined)
                return groups[i].title
        }
        return ""
    }

    contentHeight: column.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    onCurrentKeyChanged: {
        var title = groupOf(currentValue)
        if (title !== "" && currentValue !== 0)
            openGroup = title
    }

    Column {
        id: column
        width: root.width

        Repeater {
            model: root.groups

            Column {
                id: group
                readonly property bool opened: root.openGroup === modelData.title
                readonly property var items: modelData.slider ? [] : root.entries(modelData.title)
                width: column.width

                Rectangle {
                    objectName: "menuGroup_" + modelData.img
                    width: parent.width
                    height: KStyle.px(46)
                    color: headArea.containsMouse ? "#f5f7fc" : "#ffffff"

                    KPicture {
                        id: groupImg
                        anchors.left: parent.left
                        anchors.leftMargin: KStyle.px(22)
                        anchors.verticalCenter: parent.verticalCenter
                        width: KStyle.px(20)
                        height: width
                        source: "qrc:/func/" + modelData.img + (group.opened ? "_pre.png" : ".png")
                    }
                    Text {
                        anchors.left: groupImg.right
                        anchors.leftMargin: KStyle.px(10)
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        color: group.opened ? KStyle.accent : KStyle.title
                        font.pixelSize: KStyle.px(14)
                    }
                    KPicture {
                        anchors.right: parent.right
                        anchors.rightMargin: KStyle.px(20)
                        anchors.verticalCenter: parent.verticalCenter
                        width: KStyle.px(12)
                        height: width
                        source: group.opened ? "qrc:/function/direction_down.png" : "qrc:/function/direction_right.png"
                    }
                    MouseArea {
                        id: headArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.openGroup = group.opened ? "" : modelData.title
                    }
                }

                Item {
                    width: parent.width
                    height: group.opened ? body.implicitHeight : 0
                    clip: true
                    Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

                    Column {
                        id: body
                        width: parent.width

                        Repeater {
                            model: group.items
                            Loader {
                                width: body.width
                                sourceComponent: modelData.code >= 60 && modelData.code <= 63 ? folderItem : radioItem
                                onLoaded: item.entry = modelData
                            }
                        }

                        Loader {
                            width: body.width
                            active: modelData.slider === true
                            sourceComponent: KItemSensitivity {}
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: KStyle.separator
                }
            }
        }
    }

    Component {
        id: radioItem
        KItemRadioBtn {
            property var entry: ({ "code": 0, "name": "" })
            objectName: "function_" + entry.code
            code: entry.code
            text: entry.name
            checked: root.currentKey > 0 && root.currentValue === entry.code
            onClicked: root.sigChoose(entry.code)
        }
    }

    Component {
        id: folderItem
        KItemFolder {
            property var entry: ({ "code": 0, "name": "" })
            objectName: "function_" + entry.code
            code: entry.code
            text: entry.name
            currentKey: root.currentKey
            checked: root.currentKey > 0 && root.currentValue === entry.code
            onClicked: root.sigChoose(entry.code)
        }
    }

    Component.onCompleted: {
        var title = groupOf(currentValue)
        openGroup = title !== "" && currentValue !== 0 ? title : groups[0].title
    }
}
