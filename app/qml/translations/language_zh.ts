<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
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
</TS>
