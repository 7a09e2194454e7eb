import QtQuick 2.12
import "../Common"
import "../Widget"

// Pairing a keyboard of the family with the receiver.
KPairView {
    id: root

    slotTitle: qsTr("设备ID")
    slotPrompt: qsTr("请选择设备ID和设备型号")
    slotEntries: [qsTr("设备1"), qsTr("设备2"), qsTr("设备3"), qsTr("设备4"), qsTr("设备5"), qsTr("设备6")]
    modelTitle: qsTr("设备型号")
    modelEntries: [qsTr("Keyboard")]
    buttonText: qsTr("Prepare for matching code")
    runningText: qsTr("In the progress of matching code")
    successText: qsTr("Succeeded to match the keyboard")
    failureText: qsTr("Failed to prepare, please follow the following steps to try again")
    stepPictures: ["qrc:/pair/pair_kb_step.png"]

    onSigStart: {
        console.log("开始键盘对码")
        begin()
        MCPairMutiThread.startPair(2, slot, 1)
    }

    Connections {
        target: MCPairMutiThread
        function onSigPairResult(status, msg) {
            if (root.running)
                root.finish(status, msg)
        }
    }
}
