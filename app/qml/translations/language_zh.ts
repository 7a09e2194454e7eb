<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ContextAbout</name>
    <message>
        <source>Velko ZB310A series driver</source>
        <translation>Velko ZB310A 系列驱动</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Software</source>
        <translation>软件</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>Software version：</source>
        <translation>软件版本：</translation>
    </message>
    <message>
        <source> New Version</source>
        <translation> 新版本</translation>
    </message>
    <message>
        <source>Fireware Version： 1.0.0</source>
        <translation>固件版本： 1.0.0</translation>
    </message>
    <message>
        <source>Website：</source>
        <translation>官网：</translation>
    </message>
    <message>
        <source>Support：</source>
        <translation>支持：</translation>
    </message>
    <message>
        <source>1.Product software and driver acquisition</source>
        <translation>1.产品软件与驱动获取</translation>
    </message>
    <message>
        <source>2.Consultation and explanation of customer service personnel</source>
        <translation>2.客服人员咨询与解答</translation>
    </message>
    <message>
        <source>3.Query of maintenance outlets</source>
        <translation>3.维修网点查询</translation>
    </message>
    <message>
        <source>4.Anti-counterfeiting certificates of the product that serves you in many ways</source>
        <translation>4.产品防伪认证等多方面服务</translation>
    </message>
</context>
<context>
    <name>ContextLanShare</name>
    <message>
        <source>Network connection error, please try later</source>
        <translation>网络连接错误，请稍后再试</translation>
    </message>
    <message>
        <source>LAN mode</source>
        <translation>局域网模式</translation>
    </message>
    <message>
        <source>Offline mode</source>
        <translation>离线模式</translation>
    </message>
    <message>
        <source>Guidelines</source>
        <translation>使用指南</translation>
    </message>
    <message>
        <source>Cross-screen function</source>
        <translation>跨屏功能</translation>
    </message>
    <message>
        <source>After this function is enabled, move the mouse to switch to the device inserted into the corresponding receiver</source>
        <translation>开启此功能后，移动鼠标即可切换到插有对应接收器的设备</translation>
    </message>
    <message>
        <source>No Device Connect</source>
        <translation>无设备连接</translation>
    </message>
    <message>
        <source>Current device</source>
        <translation>当前设备</translation>
    </message>
    <message>
        <source>Device </source>
        <translation>设备 </translation>
    </message>
    <message>
        <source>Device name: </source>
        <translation>设备名称: </translation>
    </message>
    <message>
        <source>Device name: Device </source>
        <translation>设备名称: 设备 </translation>
    </message>
    <message>
        <source>IP: </source>
        <translation>IP: </translation>
    </message>
    <message>
        <source>Not online</source>
        <translation>不在线</translation>
    </message>
</context>
<context>
    <name>ContextMain</name>
    <message>
        <source>Setting function &gt;&gt; </source>
        <translation>设置功能 &gt;&gt; </translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Starts up automatically at boot</source>
        <translation>开机自动启动</translation>
    </message>
</context>
<context>
    <name>ContextPairKeyboard</name>
    <message>
        <source>设备ID</source>
        <translation>设备ID</translation>
    </message>
    <message>
        <source>请选择设备ID和设备型号</source>
        <translation>请选择设备ID和设备型号</translation>
    </message>
    <message>
        <source>设备1</source>
        <translation>设备1</translation>
    </message>
    <message>
        <source>设备2</source>
        <translation>设备2</translation>
    </message>
    <message>
        <source>设备3</source>
        <translation>设备3</translation>
    </message>
    <message>
        <source>设备4</source>
        <translation>设备4</translation>
    </message>
    <message>
        <source>设备5</source>
        <translation>设备5</translation>
    </message>
    <message>
        <source>设备6</source>
        <translation>设备6</translation>
    </message>
    <message>
        <source>设备型号</source>
        <translation>设备型号</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>键盘</translation>
    </message>
    <message>
        <source>Prepare for matching code</source>
        <translation>准备对码</translation>
    </message>
    <message>
        <source>In the progress of matching code</source>
        <translation>正在对码中</translation>
    </message>
    <message>
        <source>Succeeded to match the keyboard</source>
        <translation>键盘对码成功</translation>
    </message>
    <message>
        <source>Failed to prepare, please follow the following steps to try again</source>
        <translation>对码失败，请按以下步骤重试</translation>
    </message>
</context>
<context>
    <name>ContextPairMouse</name>
    <message>
        <source>Device ID</source>
        <translation>设备ID</translation>
    </message>
    <message>
        <source>Please select device ID</source>
        <translation>请选择设备ID</translation>
    </message>
    <message>
        <source>Device 1</source>
        <translation>设备1</translation>
    </message>
    <message>
        <source>Device 2</source>
        <translation>设备2</translation>
    </message>
    <message>
        <source>Device 3</source>
        <translation>设备3</translation>
    </message>
    <message>
        <source>Device 4</source>
        <translation>设备4</translation>
    </message>
    <message>
        <source>Device 5</source>
        <translation>设备5</translation>
    </message>
    <message>
        <source>Device 6</source>
        <translation>设备6</translation>
    </message>
    <message>
        <source>Device model</source>
        <translation>设备型号</translation>
    </message>
    <message>
        <source>start pairing</source>
        <translation>开始配对</translation>
    </message>
    <message>
        <source>In the progress of matching code</source>
        <translation>正在对码中</translation>
    </message>
    <message>
        <source>Succeeded to match the mouse</source>
        <translation>鼠标对码成功</translation>
    </message>
    <message>
        <source>Failed to prepare, please follow the following steps to try again</source>
        <translation>对码失败，请按以下步骤重试</translation>
    </message>
</context>
<context>
    <name>ContextProfile</name>
    <message>
        <source>Modify password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>退出登录</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Please enter the password </source>
        <translation>请输入密码 </translation>
    </message>
    <message>
        <source>New password:</source>
        <translation>新密码：</translation>
    </message>
    <message>
        <source>Please enter the new password </source>
        <translation>请输入新密码 </translation>
    </message>
    <message>
        <source>Repeating password:</source>
        <translation>重复密码：</translation>
    </message>
    <message>
        <source>Repeating password</source>
        <translation>重复密码</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Please enter the old password correctly</source>
        <translation>请正确输入原密码</translation>
    </message>
    <message>
        <source>The password length should be greater than 6 digits</source>
        <translation>密码长度应不少于6位</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>Successful to modify password</source>
        <translation>密码修改成功</translation>
    </message>
</context>
<context>
    <name>FDeletePopup</name>
    <message>
        <source>Delete device</source>
        <translation>删除设备</translation>
    </message>
    <message>
        <source>Are you sure you want to remove this device from the list?</source>
        <translation>确定要从列表中移除此设备吗？</translation>
    </message>
</context>
<context>
    <name>FDeviceControl</name>
    <message>
        <source>Getting mouse data</source>
        <translation>正在获取鼠标数据</translation>
    </message>
    <message>
        <source>Switch failed. Please click again with the mouse to try</source>
        <translation>切换失败，请用鼠标再次点击重试</translation>
    </message>
    <message>
        <source>Updating mouse data</source>
        <translation>正在更新鼠标数据</translation>
    </message>
    <message>
        <source>Updated successed</source>
        <translation>更新成功</translation>
    </message>
</context>
<context>
    <name>FMSCommon</name>
    <message>
        <source>Right button</source>
        <translation>右键</translation>
    </message>
    <message>
        <source>Roller middle button</source>
        <translation>滚轮中键</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>前进</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>后退</translation>
    </message>
    <message>
        <source>Roller forward</source>
        <translation>滚轮向前</translation>
    </message>
    <message>
        <source>Roller backward</source>
        <translation>滚轮向后</translation>
    </message>
    <message>
        <source>Scroll right</source>
        <translation>向右滚动</translation>
    </message>
    <message>
        <source>Scroll left</source>
        <translation>向左滚动</translation>
    </message>
</context>
<context>
    <name>FMSSelectItem2</name>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
</context>
<context>
    <name>FPairSuccess</name>
    <message>
        <source>Succeeded to match the mouse</source>
        <translation>鼠标对码成功</translation>
    </message>
    <message>
        <source>After the code matching is successful, click “Sure” to update the matrix information</source>
        <translation>对码成功后，请点击“确定”更新矩阵信息</translation>
    </message>
</context>
<context>
    <name>FSwitchFunction</name>
    <message>
        <source>No device can be switched</source>
        <translation>没有可以切换的设备</translation>
    </message>
    <message>
        <source>Switch succeeded</source>
        <translation>切换成功</translation>
    </message>
</context>
<context>
    <name>FTipsPopup1</name>
    <message>
        <source>Use guide</source>
        <translation>使用指南</translation>
    </message>
    <message>
        <source>LAN mode usage conditions</source>
        <translation>局域网模式使用条件</translation>
    </message>
    <message>
        <source>1.Multiple devices use drivers and are in LAN mode</source>
        <translation>1.多台设备均使用驱动并处于局域网模式</translation>
    </message>
    <message>
        <source>2.Connect to the same LAN at the same time</source>
        <translation>2.同时连接到同一局域网</translation>
    </message>
    <message>
        <source>3.Insert and connect the same mouse receiver</source>
        <translation>3.插入并连接同一只鼠标的接收器</translation>
    </message>
    <message>
        <source>Help in LAN mode</source>
        <translation>局域网模式使用帮助</translation>
    </message>
    <message>
        <source>1.Click“</source>
        <translation>1.点击“</translation>
    </message>
    <message>
        <source> ”Switch button Switch device order</source>
        <translation> ”切换按钮切换设备顺序</translation>
    </message>
    <message>
        <source>2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode</source>
        <translation>2. 跨屏功能：鼠标光标移动到屏幕边缘时继续移动，即可移到其他设备上，实现跨屏互联</translation>
    </message>
    <message>
        <source>3. Clipboard function: In LAN mode, the contents of the clipboard in the current device can be shared with other devices</source>
        <translation>3. 剪贴板功能：局域网模式下，当前设备剪贴板中的内容可共享给其他设备</translation>
    </message>
</context>
<context>
    <name>FTipsPopup2</name>
    <message>
        <source>Use guide</source>
        <translation>使用指南</translation>
    </message>
    <message>
        <source>Use conditions of offline mode</source>
        <translation>离线模式使用条件</translation>
    </message>
    <message>
        <source>1. Devices are plugged in and connected to the same mouse receiver</source>
        <translation>1. 各设备均插入并连接同一只鼠标的接收器</translation>
    </message>
    <message>
        <source>2. Multiple devices complete code checking operation separately</source>
        <translation>2. 各设备分别完成对码操作</translation>
    </message>
    <message>
        <source>Use help in offline mode</source>
        <translation>离线模式使用帮助</translation>
    </message>
    <message>
        <source>1. Click“</source>
        <translation>1. 点击“</translation>
    </message>
    <message>
        <source> ”Switch button Switch device order</source>
        <translation> ”切换按钮切换设备顺序</translation>
    </message>
    <message>
        <source>2. Cross-screen function: when the mouse cursor moves to the edge of the screen, it continues to move to other devices to realize cross-screen interconnection mode</source>
        <translation>2. 跨屏功能：鼠标光标移动到屏幕边缘时继续移动，即可移到其他设备上，实现跨屏互联</translation>
    </message>
</context>
<context>
    <name>KDialogDriverFix</name>
    <message>
        <source>Failed to open Driver</source>
        <translation>打开驱动失败</translation>
    </message>
    <message>
        <source>Please download Security Update for Windows 7 for x64-based Systems (KB3033929), and reinstall driver program.</source>
        <translation>请下载适用于 x64 系统的 Windows 7 安全更新（KB3033929），然后重新安装驱动程序。</translation>
    </message>
    <message>
        <source>clicking the following link downloads</source>
        <translation>点击此链接下载</translation>
    </message>
    <message>
        <source>Click to jump to the update download URL</source>
        <translation>点击跳转到更新下载地址</translation>
    </message>
</context>
<context>
    <name>KDialogForgot</name>
    <message>
        <source>Verification</source>
        <translation>身份验证</translation>
    </message>
    <message>
        <source>Reset password</source>
        <translation>重置密码</translation>
    </message>
    <message>
        <source>successfully</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
</context>
<context>
    <name>KDialogLanguageTips</name>
    <message>
        <source>语言已更换，请重启驱动</source>
        <translation>语言已更换，请重启驱动</translation>
    </message>
    <message>
        <source>重启驱动</source>
        <translation>重启驱动</translation>
    </message>
</context>
<context>
    <name>KDialogLogin</name>
    <message>
        <source>LogIn</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>EMail</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Forget password</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <source>Mailbox format error or Password must be 6 characters or more</source>
        <translation>邮箱格式错误或密码少于6位</translation>
    </message>
</context>
<context>
    <name>KDialogReDefault</name>
    <message>
        <source>Restore</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Restoring the default will clear all settings, are you sure you want to restore the default?</source>
        <translation>恢复默认将清除所有设置，确定要恢复默认吗？</translation>
    </message>
</context>
<context>
    <name>KDialogRegister</name>
    <message>
        <source>Register</source>
        <translation>注册</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>NiceName</source>
        <translation>昵称</translation>
    </message>
    <message>
        <source>Email account</source>
        <translation>邮箱账号</translation>
    </message>
    <message>
        <source>Login password</source>
        <translation>登录密码</translation>
    </message>
    <message>
        <source>Repeating password</source>
        <translation>重复密码</translation>
    </message>
    <message>
        <source>The nickname must be 2 characters or more</source>
        <translation>昵称至少2个字符</translation>
    </message>
    <message>
        <source>Mailbox format error</source>
        <translation>邮箱格式错误</translation>
    </message>
    <message>
        <source>Must be 6 characters or more</source>
        <translation>至少6个字符</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>两次输入的密码不一致</translation>
    </message>
</context>
<context>
    <name>KDialogUpdate</name>
    <message>
        <source>New version</source>
        <translation>新版本</translation>
    </message>
    <message>
        <source>New version update</source>
        <translation>新版本更新</translation>
    </message>
</context>
<context>
    <name>KFuncCommon</name>
    <message>
        <source>Basic function</source>
        <translation>基本功能</translation>
    </message>
    <message>
        <source>Media function</source>
        <translation>媒体功能</translation>
    </message>
    <message>
        <source>Mouse function</source>
        <translation>鼠标功能</translation>
    </message>
    <message>
        <source>Windows function</source>
        <translation>Windows功能</translation>
    </message>
    <message>
        <source>Advanced Function</source>
        <translation>高级功能</translation>
    </message>
    <message>
        <source>Mouse sensitivity</source>
        <translation>灵敏度调节</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Cut</source>
        <translation>剪切</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>粘贴</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>打印</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Pause/Play</source>
        <translation>暂停/播放</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>增加音量</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>减小音量</translation>
    </message>
    <message>
        <source>Increase brightness</source>
        <translation>调高亮度</translation>
    </message>
    <message>
        <source>Decrease brightness</source>
        <translation>调低亮度</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Click</source>
        <translation>单击</translation>
    </message>
    <message>
        <source>Double click</source>
        <translation>双击</translation>
    </message>
    <message>
        <source>Triple click</source>
        <translation>三击</translation>
    </message>
    <message>
        <source>Right click</source>
        <translation>右键</translation>
    </message>
    <message>
        <source>Right double click</source>
        <translation>右键双击</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>Middle button</source>
        <translation>中键</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>前进</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>后退</translation>
    </message>
    <message>
        <source>Scroll up</source>
        <translation>向上滚动</translation>
    </message>
    <message>
        <source>Scroll down</source>
        <translation>向下滚动</translation>
    </message>
    <message>
        <source>Scroll left</source>
        <translation>向左滚动</translation>
    </message>
    <message>
        <source>Scroll right</source>
        <translation>向右滚动</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Lock the computer</source>
        <translation>锁定电脑</translation>
    </message>
    <message>
        <source>Show desktop</source>
        <translation>显示桌面</translation>
    </message>
    <message>
        <source>Start screen</source>
        <translation>开始界面</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>放大镜</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大屏幕</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小屏幕</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Previous tab</source>
        <translation>选项卡上一个</translation>
    </message>
    <message>
        <source>Next tab</source>
        <translation>选项卡下一个</translation>
    </message>
    <message>
        <source>Display/hide notification</source>
        <translation>显示/隐藏通知</translation>
    </message>
    <message>
        <source>Play sound</source>
        <translation>播放音频</translation>
    </message>
    <message>
        <source>Launch program</source>
        <translation>启动程序</translation>
    </message>
    <message>
        <source>Open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Open directory</source>
        <translation>打开目录</translation>
    </message>
    <message>
        <source>Mouse speed adjustment</source>
        <translation>灵敏度速度调节</translation>
    </message>
</context>
<context>
    <name>KItemFolder</name>
    <message>
        <source>Music File (*.mp3 *.wma *.wav *.ogg)</source>
        <translation>音乐文件 (*.mp3 *.wma *.wav *.ogg)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>所有文件 (*)</translation>
    </message>
    <message>
        <source>Applications (*.exe)</source>
        <translation>应用程序 (*.exe)</translation>
    </message>
    <message>
        <source>File (*)</source>
        <translation>文件 (*)</translation>
    </message>
</context>
<context>
    <name>KItemSensitivity</name>
    <message>
        <source>Drag the scroll bar to adjust the mouse speed</source>
        <translation>拖动滑块调节鼠标速度</translation>
    </message>
</context>
<context>
    <name>KKBCommon</name>
    <message>
        <source>Back</source>
        <translation>后退</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>前进</translation>
    </message>
    <message>
        <source>Homepage</source>
        <translation>主页</translation>
    </message>
    <message>
        <source>EMail</source>
        <translation>邮箱</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>播放器</translation>
    </message>
    <message>
        <source>Pause/Play</source>
        <translation>暂停/播放</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Previous track</source>
        <translation>上一曲</translation>
    </message>
    <message>
        <source>Next track</source>
        <translation>下一曲</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量减</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>音量加</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
</context>
<context>
    <name>KNetBase</name>
    <message>
        <source>Network connection error, please try later</source>
        <translation>网络连接错误，请稍后再试</translation>
    </message>
    <message>
        <source>Successful</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Signature error</source>
        <translation>签名错误</translation>
    </message>
    <message>
        <source>Remote call timeout</source>
        <translation>远程调用超时</translation>
    </message>
    <message>
        <source>Wrong request</source>
        <translation>错误的请求</translation>
    </message>
    <message>
        <source>Request has expired</source>
        <translation>请求已过期</translation>
    </message>
    <message>
        <source>No access rights</source>
        <translation>没有访问权限</translation>
    </message>
    <message>
        <source>Lack of necessary parameters</source>
        <translation>缺少必要的参数</translation>
    </message>
    <message>
        <source>User does not exist</source>
        <translation>用户不存在</translation>
    </message>
    <message>
        <source>Invalid user</source>
        <translation>无效的用户</translation>
    </message>
    <message>
        <source>Mailbox or password error</source>
        <translation>邮箱或密码错误</translation>
    </message>
    <message>
        <source>User login failed</source>
        <translation>用户登录失败</translation>
    </message>
    <message>
        <source>Registration failed</source>
        <translation>注册失败</translation>
    </message>
    <message>
        <source>This mailbox has already been registered. Please register again with another mailbox</source>
        <translation>该邮箱已被注册，请使用其他邮箱注册</translation>
    </message>
    <message>
        <source>The old and new passwords are the same.</source>
        <translation>新旧密码相同。</translation>
    </message>
    <message>
        <source>You are not a registered member yet, please register first</source>
        <translation>您还不是注册会员，请先注册</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>Mailbox format error</source>
        <translation>邮箱格式错误</translation>
    </message>
    <message>
        <source>Login timeout</source>
        <translation>登录超时</translation>
    </message>
    <message>
        <source>Old password error</source>
        <translation>旧密码错误</translation>
    </message>
    <message>
        <source>The mailbox address cannot be blank</source>
        <translation>邮箱地址不能为空</translation>
    </message>
    <message>
        <source>The password cannot be blank</source>
        <translation>密码不能为空</translation>
    </message>
    <message>
        <source>Verification code has expired</source>
        <translation>验证码已过期</translation>
    </message>
    <message>
        <source>The verification code has been sent too many times. Please try again tomorrow</source>
        <translation>验证码发送次数过多，请明天再试</translation>
    </message>
    <message>
        <source>Verification code error</source>
        <translation>验证码错误</translation>
    </message>
    <message>
        <source>You have verified, no need repeating</source>
        <translation>您已验证，无需重复验证</translation>
    </message>
    <message>
        <source>Verification code error: Please fill in the verification code successfully verified at that time</source>
        <translation>验证码错误：请填写当时验证成功的验证码</translation>
    </message>
    <message>
        <source>The user has been frozen or logged out</source>
        <translation>该用户已被冻结或注销</translation>
    </message>
    <message>
        <source>The cell phone number cannot exceed 20 characters</source>
        <translation>手机号码不能超过20个字符</translation>
    </message>
    <message>
        <source>The mailbox address length cannot exceed 50 characters</source>
        <translation>邮箱地址长度不能超过50个字符</translation>
    </message>
    <message>
        <source>Pet name length cannot exceed 50 characters</source>
        <translation>昵称长度不能超过50个字符</translation>
    </message>
    <message>
        <source>The length of user name cannot exceed 50 characters</source>
        <translation>用户名长度不能超过50个字符</translation>
    </message>
    <message>
        <source>Password length cannot exceed 20 characters</source>
        <translation>密码长度不能超过20个字符</translation>
    </message>
    <message>
        <source>Platform parameter error</source>
        <translation>平台参数错误</translation>
    </message>
    <message>
        <source>User name cannot be blank</source>
        <translation>用户名不能为空</translation>
    </message>
    <message>
        <source>Pet name cannot be blank</source>
        <translation>昵称不能为空</translation>
    </message>
    <message>
        <source>Verification code cannot be empty</source>
        <translation>验证码不能为空</translation>
    </message>
    <message>
        <source>Please input 6 digits of verification code</source>
        <translation>请输入6位验证码</translation>
    </message>
    <message>
        <source>This account has been disabled due to its being in too frequent operations</source>
        <translation>该账号因操作过于频繁已被禁用</translation>
    </message>
    <message>
        <source>The mailbox is not registered</source>
        <translation>该邮箱未注册</translation>
    </message>
    <message>
        <source>Pet name must not exceed 21 characters, one Chinese character takes up 3 characters, one emoticon takes up 4 characters</source>
        <translation>昵称不能超过21个字符，一个汉字占3个字符，一个表情占4个字符</translation>
    </message>
    <message>
        <source>Nicknames cannot contain sensitive words</source>
        <translation>昵称不能包含敏感词</translation>
    </message>
    <message>
        <source>Email cannot contain sensitive words</source>
        <translation>邮箱不能包含敏感词</translation>
    </message>
    <message>
        <source>System busy</source>
        <translation>系统繁忙</translation>
    </message>
    <message>
        <source>Not connected to the network</source>
        <translation>未连接网络</translation>
    </message>
</context>
<context>
    <name>KSharedTipWidget</name>
    <message>
        <source>本地ip: </source>
        <translation>本地ip: </translation>
    </message>
    <message>
        <source>连接到: </source>
        <translation>连接到: </translation>
    </message>
    <message>
        <source>未连接客户端</source>
        <translation>未连接客户端</translation>
    </message>
    <message>
        <source>在屏幕</source>
        <translation>在屏幕</translation>
    </message>
    <message>
        <source>左</source>
        <translation>左</translation>
    </message>
    <message>
        <source>右</source>
        <translation>右</translation>
    </message>
    <message>
        <source>边缘切换鼠标</source>
        <translation>边缘切换鼠标</translation>
    </message>
</context>
<context>
    <name>KSureBtn</name>
    <message>
        <source>Sure</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>KSyncBtn</name>
    <message>
        <source>Synchronization</source>
        <translation>同步</translation>
    </message>
</context>
<context>
    <name>KSyncWidget</name>
    <message>
        <source>Download cloud settings</source>
        <translation>下载云端设置</translation>
    </message>
    <message>
        <source>Upload to the current configuration settings</source>
        <translation>上传当前配置</translation>
    </message>
</context>
<context>
    <name>KTxtSwitchShared</name>
    <message>
        <source>Shearboard function</source>
        <translation>剪贴板功能</translation>
    </message>
    <message>
        <source>After this function is enabled, you can paste the clipboard contents of the device to the adjacent computer in the picture by cross-screen switching.</source>
        <translation>开启此功能后，通过跨屏切换即可把本设备剪贴板中的内容粘贴到图中相邻的电脑上。</translation>
    </message>
</context>
<context>
    <name>KViewForgot1</name>
    <message>
        <source>Email account</source>
        <translation>邮箱账号</translation>
    </message>
    <message>
        <source>In order to protect the account security, we will send a verification code to the mailbox.</source>
        <translation>为保护账号安全，我们将向您的邮箱发送验证码。</translation>
    </message>
    <message>
        <source>Mailbox error</source>
        <translation>邮箱错误</translation>
    </message>
</context>
<context>
    <name>KViewForgot2</name>
    <message>
        <source>Please enter the verification code</source>
        <translation>请输入验证码</translation>
    </message>
    <message>
        <source>Resend</source>
        <translation>重新发送</translation>
    </message>
    <message>
        <source>No verification mail?</source>
        <translation>没有收到验证邮件？</translation>
    </message>
    <message>
        <source>Please enter the correct verification code</source>
        <translation>请输入正确的验证码</translation>
    </message>
</context>
<context>
    <name>KViewForgot3</name>
    <message>
        <source>New password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Repeating password</source>
        <translation>重复密码</translation>
    </message>
    <message>
        <source>Must be 6 characters or more</source>
        <translation>至少6个字符</translation>
    </message>
    <message>
        <source>The two passwords input are inconsistent</source>
        <translation>两次输入的密码不一致</translation>
    </message>
</context>
<context>
    <name>KViewForgot5</name>
    <message>
        <source>1. The email address is not correct</source>
        <translation>1. 邮箱地址不正确</translation>
    </message>
    <message>
        <source>2. Verification mail has not been sent out due to delay and other reasons</source>
        <translation>2. 验证邮件因延迟等原因尚未发出</translation>
    </message>
    <message>
        <source>3. The verification mail is judged by the receiving mailbox server as spam and automatically transferred it to the trash can.</source>
        <translation>3. 验证邮件被收件邮箱服务器判定为垃圾邮件，已被自动移入垃圾箱。</translation>
    </message>
    <message>
        <source>If the verification mail is not found in any of the above ways, you can click on the re-send button on the verification interface to send again or re-register it if using another email address</source>
        <translation>如以上方式都找不到验证邮件，可在验证界面点击重新发送按钮再次发送，或使用其他邮箱重新注册</translation>
    </message>
</context>
<context>
    <name>MCPairMutiThreadWork</name>
    <message>
        <source>Not detected equipment</source>
        <translation>未检测到设备</translation>
    </message>
</context>
<context>
    <name>MouseCommunitiyNewDevice</name>
    <message>
        <source>Failed to match</source>
        <translation>配对失败</translation>
    </message>
    <message>
        <source>Failed to init</source>
        <translation>初始化失败</translation>
    </message>
    <message>
        <source>Matched successfully</source>
        <translation>配对成功</translation>
    </message>
</context>
<context>
    <name>PageMain</name>
    <message>
        <source>tips: </source>
        <translation>提示: </translation>
    </message>
    <message>
        <source>Succeeded to upload configuration</source>
        <translation>上传配置成功</translation>
    </message>
    <message>
        <source>Failed to upload configuration</source>
        <translation>上传配置失败</translation>
    </message>
    <message>
        <source>Succeeded to download configuration</source>
        <translation>下载配置成功</translation>
    </message>
    <message>
        <source>Failed to download configuration</source>
        <translation>下载配置失败</translation>
    </message>
    <message>
        <source> Welcome back</source>
        <translation> 欢迎回来</translation>
    </message>
    <message>
        <source>Successful register</source>
        <translation>注册成功</translation>
    </message>
    <message>
        <source>Recovered successfully</source>
        <translation>恢复成功</translation>
    </message>
</context>
<context>
    <name>PageMainHead</name>
    <message>
        <source>Sign in</source>
        <translation>登录</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>2.4MatchCode</source>
        <translation>2.4G对码</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>按键设置</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Cross-screen</source>
        <translation>跨屏</translation>
    </message>
</context>
<context>
    <name>PageUnpair</name>
    <message>
        <source>Not detected equipment</source>
        <translation>未检测到设备</translation>
    </message>
    <message>
        <source>Make sure that the equipment connection is open</source>
        <translation>请确认设备连接已打开</translation>
    </message>
</context>
<context>
    <name>UIManager</name>
    <message>
        <source>ZB310ADriver Running...</source>
        <translation>ZB310ADriver 正在运行...</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
