<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AppImage</name>
    <message>
        <location filename="../../src/appimage.cpp" line="126"/>
        <source>无法读取软件包的内容，未找到图标和文件类型。</source>
        <translation>the contents could not be read; no icon or file types were found</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="213"/>
        <source>该文件不是 AppImage 软件包。</source>
        <translation>This file is not an AppImage package.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="215"/>
        <source>无法读取文件名“%1”：其中有系统无法识别的字符，请将文件改名后再打开。</source>
        <translation>The file name “%1” holds characters that the system cannot read; rename the file and open it again.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="217"/>
        <source>文件 %1 不存在。</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="282"/>
        <source>已经安装了名为“%1”的程序。</source>
        <translation>A program named “%1” is installed already.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="416"/>
        <source>无法将软件包复制到 %1。</source>
        <translation>The package could not be copied to %1.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="511"/>
        <source>软件名称“%1”不能用作快捷方式的文件名，请换一个名称。</source>
        <translation>The name “%1” cannot be used as the file name of a launcher entry; please choose another name.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="524"/>
        <source>无法打开软件包 %1。</source>
        <translation>The package %1 cannot be opened.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="529"/>
        <source>软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。</source>
        <translation>The package&apos;s file name is too long for its private home folder; rename the package and install it again.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="540"/>
        <source>无法将软件包复制到 %1：已经安装了同名的软件包。</source>
        <translation>The package could not be copied to %1: a package of the same name is installed already.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="431"/>
        <location filename="../../src/appimage.cpp" line="541"/>
        <source>无法将软件包复制到 %1：%2</source>
        <translation>The package could not be copied to %1: %2</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="546"/>
        <source>无法为软件包 %1 添加执行权限。</source>
        <translation>The package %1 cannot be made executable.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="584"/>
        <source>无法创建私有主目录 %1。</source>
        <translation>The private home folder %1 cannot be created.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="596"/>
        <source>无法写入快捷方式 %1。</source>
        <translation>The launcher entry %1 cannot be written.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="711"/>
        <source>该软件包声明它不希望被集成到启动器中，安装后它可能不会按预期显示。</source>
        <translation>The package asks not to be integrated into the launcher; once installed it may not show up as expected.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="715"/>
        <source>该软件包是为 %1 处理器构建的，本机是 %2，安装后可能无法运行。</source>
        <translation>The package was built for %1 processors and this computer is %2; it may not run once installed.</translation>
    </message>
    <message>
        <location filename="../../src/appimage.cpp" line="716"/>
        <source>其他</source>
        <translation>another</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../../src/commandline.cpp" line="50"/>
        <source>用法：
  orvexa [文件]                      打开向导，可直接载入软件包
  orvexa install 文件 [--name 名称] [--category 类别] [--icon 图标文件或图标名] [--replace]
  orvexa list [--json]
  orvexa uninstall 名称 [--purge-home]
  orvexa --help | --version
类别：Network Chat Audio AudioVideo Graphics Game Office Translation Development System Other</source>
        <translation>Usage:
  orvexa [FILE]                      open the wizard, with the package loaded if given
  orvexa install FILE [--name NAME] [--category KEY] [--icon PATH|THEME-NAME] [--replace]
  orvexa list [--json]
  orvexa uninstall NAME [--purge-home]
  orvexa --help | --version
Categories: Network Chat Audio AudioVideo Graphics Game Office Translation Development System Other</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="111"/>
        <source>install 需要一个软件包文件。</source>
        <translation>install needs one package file.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="113"/>
        <source>未知的类别“%1”。</source>
        <translation>Unknown category “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="117"/>
        <source>开发者模式未打开：系统不允许运行未经签名的软件，因此无法安装。请在控制中心-&gt;通用-&gt;开发者模式中打开。</source>
        <translation>Developer mode is off: the system does not run unsigned programs, so nothing can be installed. Turn it on in Control Center -&gt; General -&gt; Developer Mode.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="120"/>
        <source>无法准备临时工作文件夹。</source>
        <translation>The temporary working folder cannot be prepared.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="156"/>
        <source>图标文件 %1 不是 PNG 或 SVG 图片。</source>
        <translation>The icon file %1 is no PNG or SVG picture.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="168"/>
        <source>已经安装了“%1”；要替换它，请加上 --replace。</source>
        <translation>“%1” is installed already; add --replace to replace it.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="172"/>
        <source>已替换“%1”。</source>
        <translation>Replaced “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="172"/>
        <source>已安装“%1”。</source>
        <translation>Installed “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="184"/>
        <source>list 不需要其他参数。</source>
        <translation>list takes no further arguments.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="223"/>
        <source>uninstall 需要一个程序名称。</source>
        <translation>uninstall needs the name of a program.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="229"/>
        <source>没有找到已安装的程序“%1”。</source>
        <translation>No installed program named “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="233"/>
        <source>无法卸载“%1”：%2</source>
        <translation>“%1” could not be uninstalled: %2</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="235"/>
        <source>“%1”已从启动器中移除，但以下文件无法删除：%2</source>
        <translation>“%1” is gone from the launcher, but these files could not be removed: %2</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="237"/>
        <source>已卸载“%1”。</source>
        <translation>Uninstalled “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/commandline.cpp" line="278"/>
        <source>未知的命令或选项“%1”。</source>
        <translation>Unknown command or option “%1”.</translation>
    </message>
</context>
<context>
    <name>InstallPage</name>
    <message>
        <location filename="../../src/installpage.cpp" line="26"/>
        <source>正在安装</source>
        <translation>Installing</translation>
    </message>
    <message>
        <location filename="../../src/installpage.cpp" line="26"/>
        <source>本界面显示安装情况，安装成功后退出即可。</source>
        <translation>This page shows how the installation went; close it once it has succeeded.</translation>
    </message>
</context>
<context>
    <name>InstalledPrograms</name>
    <message>
        <location filename="../../src/base/installedprograms.cpp" line="145"/>
        <source>无法删除其中的全部文件</source>
        <translation>not everything in it could be removed</translation>
    </message>
</context>
<context>
    <name>InstalledProgramsDialog</name>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="31"/>
        <source>卸载“%1”？</source>
        <translation>Uninstall “%1”?</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="32"/>
        <source>将删除它的快捷方式、软件包、图标和文件类型。</source>
        <translation>Its launcher entry, package, icon and file types will be removed.</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="33"/>
        <source>同时删除私有主目录</source>
        <translation>Also delete its private home folder</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="36"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="37"/>
        <location filename="../../src/installedprogramsdialog.cpp" line="110"/>
        <source>卸载</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="69"/>
        <location filename="../../src/installedprogramsdialog.cpp" line="74"/>
        <source>已安装的程序</source>
        <translation>Installed programs</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="73"/>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="73"/>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="73"/>
        <source>软件包</source>
        <translation>Package</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="73"/>
        <source>主目录</source>
        <translation>Home folder</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="112"/>
        <source>卸载%1</source>
        <translation>Uninstall %1</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="113"/>
        <source>打开主目录</source>
        <translation>Open home folder</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="115"/>
        <source>打开%1的主目录</source>
        <translation>Open the home folder of %1</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="147"/>
        <source>无法卸载“%1”：%2</source>
        <translation>“%1” could not be uninstalled: %2</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="149"/>
        <source>“%1”已卸载，但以下文件无法删除：%2</source>
        <translation>“%1” is uninstalled, but these files could not be removed: %2</translation>
    </message>
    <message>
        <location filename="../../src/installedprogramsdialog.cpp" line="151"/>
        <source>已卸载“%1”。</source>
        <translation>Uninstalled “%1”.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../src/mainwindow.cpp" line="72"/>
        <source>已经安装了“%1”</source>
        <translation>“%1” is installed already</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="73"/>
        <source>要用这个软件包替换已安装的版本吗？它的私有主目录和快捷方式会保留。</source>
        <translation>Replace the installed version with this package? Its private home folder and launcher entry stay.</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="74"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="75"/>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="186"/>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="187"/>
        <source>已安装的程序</source>
        <translation>Installed programs</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="197"/>
        <source>程序文件夹</source>
        <translation>Programs folder</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="198"/>
        <source>主目录文件夹</source>
        <translation>Home folders</translation>
    </message>
    <message>
        <location filename="../../src/mainwindow.cpp" line="199"/>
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
        <location filename="../../src/openfilepage.cpp" line="103"/>
        <source>打开软件包</source>
        <translation>Open package</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="103"/>
        <source>软件包(*.appimage)</source>
        <translation>Packages (*.appimage)</translation>
    </message>
    <message>
        <location filename="../../src/openfilepage.cpp" line="122"/>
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
        <location filename="../../src/openiconpage.cpp" line="82"/>
        <source>打开图标</source>
        <translation>Open icon</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="82"/>
        <source>图标文件(*.png *.svg)</source>
        <translation>Icon files (*.png *.svg)</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="110"/>
        <location filename="../../src/openiconpage.cpp" line="240"/>
        <source>请将图标文件拖动到此</source>
        <translation>Drag an icon file here</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="138"/>
        <source>图标名称：</source>
        <translation>Icon name:</translation>
    </message>
    <message>
        <location filename="../../src/openiconpage.cpp" line="199"/>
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
        <location filename="../../src/setbaseinfopage.cpp" line="51"/>
        <source>网络应用</source>
        <translation>Internet</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="52"/>
        <source>社交沟通</source>
        <translation>Chat</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="53"/>
        <source>音乐欣赏</source>
        <translation>Music</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="54"/>
        <source>视频播放</source>
        <translation>Video</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="55"/>
        <source>图形图像</source>
        <translation>Graphics</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="56"/>
        <source>游戏娱乐</source>
        <translation>Games</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="57"/>
        <source>办公学习</source>
        <translation>Office</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="58"/>
        <source>阅读翻译</source>
        <translation>Reading and translation</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="59"/>
        <source>编程开发</source>
        <translation>Development</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="60"/>
        <source>系统管理</source>
        <translation>System</translation>
    </message>
    <message>
        <location filename="../../src/setbaseinfopage.cpp" line="61"/>
        <location filename="../../src/setbaseinfopage.cpp" line="65"/>
        <source>其他应用</source>
        <translation>Other</translation>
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
</context>
</TS>
