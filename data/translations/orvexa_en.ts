<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppImage</name>
    <message>
        <location filename="../../src/appimage.cpp" line="44"/>
        <source>无法读取软件包的内容，未找到图标和文件类型。</source>
        <translation>the contents could not be read; no icon or file types were found</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="81"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="131"/>
        <source>该文件不是 AppImage 软件包。</source>
        <translation>This file is not an AppImage package.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="133"/>
        <source>无法读取文件名“%1”：其中有系统无法识别的字符，请将文件改名后再打开。</source>
        <translation>The file name “%1” holds characters that the system cannot read; rename the file and open it again.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="135"/>
        <source>文件 %1 不存在。</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="183"/>
        <source>无法创建文件夹 %1：%2。</source>
        <translation>The folder %1 cannot be created: %2.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="228"/>
        <source>软件名称“%1”不能用作快捷方式的文件名，请换一个名称。</source>
        <translation>The name “%1” cannot be used as the file name of a launcher entry; please choose another name.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="241"/>
        <source>无法打开软件包 %1。</source>
        <translation>The package %1 cannot be opened.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="246"/>
        <source>软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。</source>
        <translation>The package&apos;s file name is too long for its private home folder; rename the package and install it again.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="257"/>
        <source>无法将软件包复制到 %1：已经安装了同名的软件包。</source>
        <translation>The package could not be copied to %1: a package of the same name is installed already.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="258"/>
        <source>无法将软件包复制到 %1：%2</source>
        <translation>The package could not be copied to %1: %2</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="263"/>
        <source>无法为软件包 %1 添加执行权限。</source>
        <translation>The package %1 cannot be made executable.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="302"/>
        <source>无法创建私有主目录 %1。</source>
        <translation>The private home folder %1 cannot be created.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="314"/>
        <source>无法写入快捷方式 %1。</source>
        <translation>The launcher entry %1 cannot be written.</translation>
    </message>
</context>
<context>
    <name>Core</name>
    <message>
        <location filename="../../src/core_workarea.cpp" line="179"/>
        <source>无法使用临时文件夹 %1：%2。</source>
        <translation>The temporary folder %1 cannot be used: %2.</translation>
    </message>
    <message>
        <location filename="../../src/core_workarea.cpp" line="208"/>
        <source>无法在临时文件夹 %1 中创建工作文件夹：%2。</source>
        <translation>No working folder can be created in the temporary folder %1: %2.</translation>
    </message>
    <message>
        <location filename="../../src/core_workarea.cpp" line="229"/>
        <source>无法写入数据文件夹 %1：%2。在解决这个问题之前，软件无法安装。</source>
        <translation>The data folder %1 cannot be written: %2. Programs cannot be installed until this is solved.</translation>
    </message>
</context>
<context>
    <name>FileOps</name>
    <message>
        <location filename="../../src/base/fileops.cpp" line="169"/>
        <source>只读文件系统</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="172"/>
        <source>权限不足</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="174"/>
        <source>磁盘空间不足</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="176"/>
        <source>超出磁盘配额</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="178"/>
        <source>文件或文件夹不存在</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="180"/>
        <source>路径中有一项不是文件夹</source>
        <translation>part of the path is not a folder</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="182"/>
        <source>名称太长</source>
        <translation>name too long</translation>
    </message>
</context>
<context>
    <name>InstallPage</name>
    <message>
        <location filename="../../src/installpage.cpp" line="41"/>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="45"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="75"/>
        <source>正在安装</source>
        <translation>Installing</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="75"/>
        <source>本界面显示安装情况，安装成功后退出即可。</source>
        <translation>This page shows how the installation went; close it once it has succeeded.</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="84"/>
        <source>安装完成</source>
        <translation>Installed</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="84"/>
        <source>您现在可以关闭窗口并从启动器打开安装的软件。</source>
        <translation>You can close the window now and start the program from the launcher.</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="94"/>
        <source>安装失败</source>
        <translation>Installation failed</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../src/mainwindow.cpp" line="119"/>
        <source>该软件包没有注册文件类型。</source>
        <translation>The package registers no file types.</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="148"/>
        <source>主菜单</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="149"/>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="150"/>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="151"/>
        <source>关闭窗口</source>
        <translation>Close window</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="152"/>
        <source>退出全屏</source>
        <translation>Leave full screen</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="162"/>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="163"/>
        <source>程序文件夹</source>
        <translation>Programs folder</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="164"/>
        <source>主目录文件夹</source>
        <translation>Home folders</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="165"/>
        <source>快捷方式文件夹</source>
        <translation>Launcher entries folder</translation>
    </message>
</context>
<context>
    <name>OpenFilePage</name>
    <message>
        <location filename="../../src/openfilepage.cpp" line="34"/>
        <source>请您打开软件包</source>
        <translation>Open a package</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="34"/>
        <source>拖动软件包到此或者使用文件选择对话框打开。</source>
        <translation>Drag a package here or open it with the file dialog.</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="67"/>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="69"/>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="85"/>
        <source>AppImage 软件包</source>
        <translation>AppImage package</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="86"/>
        <source>ISO 格式的 AppImage 软件包</source>
        <translation>AppImage package in ISO format</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="87"/>
        <source>正在读取软件包</source>
        <translation>Reading the package</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="110"/>
        <source>打开软件包</source>
        <translation>Open package</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="110"/>
        <source>软件包(*.appimage)</source>
        <translation>Packages (*.appimage)</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="129"/>
        <source>文件路径：</source>
        <translation>File path: </translation>
    </message>
</context>
<context>
    <name>OpenIconPage</name>
    <message>
        <location filename="../../src/openiconpage.cpp" line="38"/>
        <source>请您选择程序图标</source>
        <translation>Choose the program&apos;s icon</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="38"/>
        <source>您可以指定图片或者通过主题选择图标。</source>
        <translation>Pick a picture, or choose an icon of the theme.</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="40"/>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="42"/>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="50"/>
        <source>来源：</source>
        <translation>Source:</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="56"/>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="58"/>
        <location filename="../../src/openiconpage.cpp" line="85"/>
        <source>打开图标</source>
        <translation>Open icon</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="85"/>
        <source>图标文件(*.png *.svg)</source>
        <translation>Icon files (*.png *.svg)</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="113"/>
        <location filename="../../src/openiconpage.cpp" line="248"/>
        <source>请将图标文件拖动到此</source>
        <translation>Drag an icon file here</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="116"/>
        <location filename="../../src/openiconpage.cpp" line="136"/>
        <source>图标预览</source>
        <translation>Icon preview</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="144"/>
        <source>图标名称：</source>
        <translation>Icon name:</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="207"/>
        <source>图标路径：</source>
        <translation>Icon path: </translation>
    </message>
</context>
<context>
    <name>RegFileTypePage</name>
    <message>
        <location filename="../../src/regfiletypepage.cpp" line="12"/>
        <source>注册文件类型</source>
        <translation>File types</translation>
    </message>
    <message>
        <location filename="../../src/regfiletypepage.cpp" line="13"/>
        <source>注册该软件配套使用的文件类型，如办公套件应注册*.ppt、*.doc等文件类型。</source>
        <translation>Register the file types that this program works with; an office suite, for example, registers *.ppt, *.doc and the like.</translation>
    </message>
    <message>
        <location filename="../../src/regfiletypepage.cpp" line="23"/>
        <source>安装</source>
        <translation>Install</translation>
    </message>
    <message>
        <location filename="../../src/regfiletypepage.cpp" line="34"/>
        <source>文件类型</source>
        <translation>File types</translation>
    </message>
</context>
<context>
    <name>SetBaseInfoPage</name>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="13"/>
        <source>设置基本信息</source>
        <translation>Basic information</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="13"/>
        <source>请输入程序的名称并选择其所属类别。</source>
        <translation>Enter the program&apos;s name and choose its category.</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="19"/>
        <source>软件名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="20"/>
        <source>软件类别：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="21"/>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="56"/>
        <source>网络应用</source>
        <translation>Internet</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="57"/>
        <source>社交沟通</source>
        <translation>Chat</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="58"/>
        <source>音乐欣赏</source>
        <translation>Music</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="59"/>
        <source>视频播放</source>
        <translation>Video</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="60"/>
        <source>图形图像</source>
        <translation>Graphics</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="61"/>
        <source>游戏娱乐</source>
        <translation>Games</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="62"/>
        <source>办公学习</source>
        <translation>Office</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="63"/>
        <source>阅读翻译</source>
        <translation>Reading and translation</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="64"/>
        <source>编程开发</source>
        <translation>Development</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="65"/>
        <source>系统管理</source>
        <translation>System</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="66"/>
        <location filename="../../src/setbaseinfopage.cpp" line="70"/>
        <source>其他应用</source>
        <translation>Other</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <location filename="../../src/startup.cpp" line="83"/>
        <source>开发者模式未打开</source>
        <translation>Developer mode is off</translation>
    </message>
    <message>
        <location filename="../../src/startup.cpp" line="84"/>
        <source>检测到您当前并未打开开发者模式，由于UOS的安全机制影响，系统不允许运行未经签名的软件，因此，您将不能正常使用大部分AppImage格式的软件，这也将导致我们的安装失效。如果您需要打开开发者模式，可以通过控制中心-&gt;通用-&gt;开发者模式中打开。</source>
        <translation>Developer mode is not turned on. UOS does not let unsigned programs run without it, so most AppImage packages will not work and installing them is of no use. You can turn developer mode on in Control Center -&gt; General -&gt; Developer Mode.</translation>
    </message>
    <message>
        <location filename="../../src/startup.cpp" line="93"/>
        <source>无法启动</source>
        <translation>Cannot start</translation>
    </message>
    <message>
        <location filename="../../src/startup.cpp" line="100"/>
        <source>无法安装软件</source>
        <translation>Programs cannot be installed</translation>
    </message>
    <message>
        <location filename="../../src/startup.cpp" line="109"/>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>StepList</name>
    <message>
        <location filename="../../src/steplist.cpp" line="15"/>
        <source>打开软件包</source>
        <translation>Open package</translation>
    </message>
    <message>
        <location filename="../../src/steplist.cpp" line="15"/>
        <source>选择图标文件</source>
        <translation>Choose icon</translation>
    </message>
    <message>
        <location filename="../../src/steplist.cpp" line="15"/>
        <source>设置基本信息</source>
        <translation>Basic information</translation>
    </message>
    <message>
        <location filename="../../src/steplist.cpp" line="16"/>
        <source>注册文件类型</source>
        <translation>File types</translation>
    </message>
    <message>
        <location filename="../../src/steplist.cpp" line="16"/>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <location filename="../../src/steplist.cpp" line="48"/>
        <source>当前步骤</source>
        <translation>Current step</translation>
    </message>
</context>
</TS>
