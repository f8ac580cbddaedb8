<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CommandLauncher</name>
    <message>
        <location filename="../../src/datahome/commandlauncher.cpp" line="161"/>
        <source>命令“%1”会遮住 PATH 中已有的 %2：在终端中输入 %1 将不再启动它。</source>
        <translation>The command “%1” would hide %2, which is already on PATH: typing %1 in a terminal would no longer start it.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/commandlauncher.cpp" line="121"/>
        <source>“%1”不能用作命令名称：系统或 Orvexa 要用到这个命令，放在 PATH 中会顶替它。</source>
        <translation>“%1” cannot be a command name: the system or Orvexa relies on that command, and one on PATH would stand in for it.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/commandlauncher.cpp" line="98"/>
        <source>“%1”不能用作命令名称：命令名称只能由字母、数字和 . _ + - 组成，不能以 . 或 - 开头，最长 64 个字符。</source>
        <translation>“%1” cannot be a command name: a command name has only letters, digits and . _ + -, does not begin with . or -, and has at most 64 characters.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/commandlauncher.cpp" line="229"/>
        <source>%1 已存在，它不是 Orvexa 放置的命令。请换一个命令名称。</source>
        <translation>%1 already exists, and is not a command Orvexa put there. Please choose another command name.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/commandlauncher.cpp" line="230"/>
        <source>命令“%1”已属于另一个已安装的程序。请换一个命令名称。</source>
        <translation>The command “%1” already belongs to another installed program. Please choose another command name.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/commandlauncher.cpp" line="249"/>
        <source>无法写入命令 %1：%2</source>
        <translation>Cannot write the command %1: %2</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../../src/app/main.cpp" line="21"/>
        <source>找不到窗口程序：%1</source>
        <translation>cannot find the window program: %1</translation>
    </message>
    <message>
        <location filename="../../src/app/main.cpp" line="26"/>
        <source>无法启动 %1：%2</source>
        <translation>cannot start %1: %2</translation>
    </message>
    <message>
        <location filename="../../src/app/wizardmain.cpp" line="47"/>
        <source>无法打开显示 %1</source>
        <translation>cannot open display %1</translation>
    </message>
    <message>
        <location filename="../../src/app/wizardmain.cpp" line="45"/>
        <source>无法打开显示（未设置 DISPLAY）</source>
        <translation>cannot open display (DISPLAY is not set)</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="172"/>
        <source>类别（英文名或中文名均可）：%1</source>
        <translation>Categories (by either name): %1</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="165"/>
        <location filename="../../src/cli/commandline.cpp" line="180"/>
        <source>你是想输入“%1”吗？</source>
        <translation>Did you mean “%1”?</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="166"/>
        <location filename="../../src/cli/commandline.cpp" line="197"/>
        <source>用法见 orvexa --help。</source>
        <translation>See orvexa --help for the usage.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="220"/>
        <source>未知的选项“%1”。</source>
        <translation>Unknown option “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="258"/>
        <source>“%1”可以是多个程序：%2。请照大小写写出其中一个的名称。</source>
        <translation>“%1” could be any of several programs: %2. Write one of their names with its capitals.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="257"/>
        <source>“%1”</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="258"/>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="377"/>
        <source>名称	版本	软件包大小	主目录大小	启动项</source>
        <translation>NAME	VERSION	PACKAGE SIZE	HOME SIZE	ENTRY</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="439"/>
        <source>名称	大小	上次使用	文件夹</source>
        <translation>NAME	SIZE	LAST USED	FOLDER</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="56"/>
        <location filename="../../src/cli/commandline_settings.cpp" line="173"/>
        <source>--command-over-path 只能与 --command 一起使用。</source>
        <translation>--command-over-path goes only with --command.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="286"/>
        <source>如果确实要这样，请加上 --command-over-path。</source>
        <translation>If that is what you want, add --command-over-path.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="265"/>
        <source>可以在终端中用命令 %1 启动它（%2）。</source>
        <translation>It can be started in a terminal with the command %1 (%2).</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="269"/>
        <source>%1 不在 PATH 中。重新登录后系统通常会加入它；否则请在 ~/.profile 中把它加入 PATH。</source>
        <translation>%1 is not on PATH. The system usually adds it when you log in again; otherwise add it to PATH in ~/.profile.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="42"/>
        <source>install 需要一个软件包文件。</source>
        <translation>install needs one package file.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="177"/>
        <source>未知的类别“%1”。</source>
        <translation>Unknown category “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="52"/>
        <source>--name 需要一个名称，不能是空白。</source>
        <translation>--name needs a name, not blanks.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="54"/>
        <source>--icon 需要一个图标文件或图标名，不能是空白。</source>
        <translation>--icon needs an icon file or icon name, not blanks.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="72"/>
        <source>图标文件 %1 不存在。</source>
        <translation>The icon file %1 does not exist.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="78"/>
        <source>开发者模式未打开：系统不允许运行未经签名的软件，因此无法安装。请在控制中心-&gt;通用-&gt;开发者模式中打开。</source>
        <translation>Developer mode is off: the system does not run unsigned programs, so nothing can be installed. Turn it on in Control Center -&gt; General -&gt; Developer Mode.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="81"/>
        <location filename="../../src/cli/commandline_updates.cpp" line="346"/>
        <location filename="../../src/cli/commandline_updates.cpp" line="399"/>
        <location filename="../../src/cli/commandline_updates.cpp" line="575"/>
        <source>无法准备临时工作文件夹。</source>
        <translation>The temporary working folder cannot be prepared.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="138"/>
        <source>软件包的签名无效（%1）。如果仍要安装，请加上 --accept-invalid-signature。</source>
        <translation>The package&apos;s signature is invalid (%1). To install it all the same, add --accept-invalid-signature.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="156"/>
        <source>图标文件 %1 不是 PNG 或 SVG 图片。</source>
        <translation>The icon file %1 is no PNG or SVG picture.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="169"/>
        <source>已经安装了“%1”；要替换它，请加上 --replace。</source>
        <translation>“%1” is installed already; add --replace to replace it.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="184"/>
        <source>已替换“%1”。</source>
        <translation>Replaced “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_install.cpp" line="184"/>
        <source>已安装“%1”。</source>
        <translation>Installed “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="339"/>
        <source>list 不需要其他参数。</source>
        <translation>list takes no further arguments.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="396"/>
        <source>uninstall 需要一个程序名称。</source>
        <translation>uninstall needs the name of a program.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="244"/>
        <source>没有找到已安装的程序“%1”。</source>
        <translation>No installed program named “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="52"/>
        <source>用法：
  orvexa [文件]                      打开向导，可直接载入软件包
  orvexa install 文件 [--name 名称] [--category 类别] [--icon 图标文件或图标名] [--replace]
                 [--command 命令名 [--command-over-path]] [--accept-invalid-signature]
  orvexa list [--json] [--sizes]          --sizes 也统计每个程序私有主目录的大小
  orvexa uninstall 名称 [--purge-home]
  orvexa homes [--json]                   列出已卸载程序留下的私有主目录
  orvexa purge-home 名称或文件夹          删除其中一个
  orvexa show 名称 [--json]               显示程序的安装信息和设置
  orvexa set 名称 [--name 新名称] [--icon 图标文件或图标名] [--category 类别]
             [--args &quot;参数…&quot;] [--env 名=值]… [--unset-env 名]… [--real-home on|off]
             [--no-sandbox on|off] [--gpu on|off] [--learn-window-class on|off]
             [--command 命令名 [--command-over-path]]
                                          更改名称、图标、类别，以及程序启动时的参数、
                                          环境变量、真实主目录、不用沙盒、独立显卡、记下窗口类名；
                                          --command 把程序放进 ~/.local/bin，空名称则移除；
                                          遮住 PATH 中已有的同名程序须加上 --command-over-path
  orvexa update --check [名称] [--json] [--allow-http] [--notify] [--random-delay 秒数]
                                          检查是否有新版本；--random-delay 先随机等待至多这么久
  orvexa update 名称 [--json] [--allow-downgrade] [--allow-http] [--allow-other-program]
             [--accept-replaced-release] [--accept-new-key 指纹]
                                          下载并安装新版本；旧版本、没有版本号的版本、不加密的
                                          http 地址和另一个程序须明确允许，被替换的已发布文件和
                                          未经原密钥认可的新签名密钥须明确接受
  orvexa update --all [--json] [--allow-http]   逐个更新全部程序，最后给出汇总
  orvexa update --auto on|off              每天及登录后在后台检查更新，有更新时发出通知
  orvexa update --source 名称 来源 [--prefer-source]
                                          指定更新来源：gh-releases:所有者/仓库[/标签]/文件名模式、
                                          zsync:地址 或 url:地址；空来源则取消。软件包自带的更新
                                          信息优先，除非加上 --prefer-source
  orvexa rollback 名称                    回退到更新前的版本（保留到新版本成功启动且过了一天）
  orvexa --help | --version
每个命令都可以加上 --verbose，显示运行日志；-- 之后的参数都不是选项。</source>
        <translation>Usage:
  orvexa [FILE]                      open the wizard, with the package loaded when given
  orvexa install FILE [--name NAME] [--category CATEGORY] [--icon ICON-FILE-OR-NAME] [--replace]
                 [--command COMMAND [--command-over-path]] [--accept-invalid-signature]
  orvexa list [--json] [--sizes]         --sizes also measures each program&apos;s private home folder
  orvexa uninstall NAME [--purge-home]
  orvexa homes [--json]                  list the home folders that uninstalled programs left behind
  orvexa purge-home NAME|FOLDER          delete one of them
  orvexa show NAME [--json]               show the program&apos;s install data and settings
  orvexa set NAME [--name NEW-NAME] [--icon ICON-FILE-OR-NAME] [--category CATEGORY]
             [--args &quot;ARGUMENTS…&quot;] [--env NAME=VALUE]… [--unset-env NAME]… [--real-home on|off]
             [--no-sandbox on|off] [--gpu on|off] [--learn-window-class on|off]
             [--command COMMAND [--command-over-path]]
                                         change the name, icon, category, and how the program starts:
                                         arguments, environment, the real home, no sandbox, the
                                         discrete GPU, noting its window class; --command puts the
                                         program in ~/.local/bin, an empty name takes it out; one that
                                         hides a program already on PATH needs --command-over-path
  orvexa update --check [NAME] [--json] [--allow-http] [--notify] [--random-delay SECONDS]
                                         check for newer versions; --random-delay first waits at most that long, at random
  orvexa update NAME [--json] [--allow-downgrade] [--allow-http] [--allow-other-program]
             [--accept-replaced-release] [--accept-new-key FINGERPRINT]
                                         download and install the newer version; an older version,
                                         one without a version number, plain http addresses and
                                         another program must be allowed explicitly, a published file
                                         replaced by other bytes and a new signing key the old one
                                         does not vouch for accepted explicitly
  orvexa update --all [--json] [--allow-http]   update every program, one after the other, then a summary
  orvexa update --auto on|off              check in the background each day and after login, with a
                                         notification when there are updates
  orvexa update --source NAME SOURCE [--prefer-source]
                                         say where newer versions are: gh-releases:OWNER/REPO[/TAG]/PATTERN,
                                         zsync:ADDRESS or url:ADDRESS; an empty source takes it back. The
                                         package&apos;s own update information comes first unless --prefer-source
  orvexa rollback NAME                   go back to the version before the last update (kept until the
                                         new one has started well and a day has passed)
  orvexa --help | --version
Any command takes --verbose, which shows the log; nothing after -- is an option.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="406"/>
        <source>无法卸载“%1”：%2</source>
        <translation>“%1” could not be uninstalled: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="410"/>
        <source>“%1”已从启动器中移除，但以下文件无法删除：%2</source>
        <translation>“%1” is gone from the launcher, but these files could not be removed: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="412"/>
        <source>已卸载“%1”。</source>
        <translation>Uninstalled “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="117"/>
        <source>set 需要一个程序名称。</source>
        <translation>set needs one program name.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="125"/>
        <source>--%1 只能是 on 或 off。</source>
        <translation>--%1 is either on or off.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="134"/>
        <source>无法读取 --args 的参数（引号没有配对）：%1</source>
        <translation>Cannot read the arguments of --args (a quote is not closed): %1</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="142"/>
        <source>--env 需要“名称=值”，名称只能由字母、数字和下划线组成：%1</source>
        <translation>--env needs “NAME=VALUE”, a name of letters, digits and underscores only: %1</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="147"/>
        <source>--unset-env 需要一个环境变量名称：%1</source>
        <translation>--unset-env needs the name of an environment variable: %1</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="180"/>
        <source>set 需要至少一个要更改的设置。</source>
        <translation>set needs at least one setting to change.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="190"/>
        <source>无法更改“%1”：%2</source>
        <translation>Cannot change “%1”: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="194"/>
        <source>已移除命令 %1。</source>
        <translation>Removed the command %1.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="196"/>
        <source>已保存“%1”的更改。</source>
        <translation>Saved the changes to “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="243"/>
        <source>无法更改“%1”的设置：%2</source>
        <translation>Cannot change the settings of “%1”: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="244"/>
        <source>已更改“%1”的设置，下次启动时生效。</source>
        <translation>The settings of “%1” are changed; they apply from its next start.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_settings.cpp" line="261"/>
        <source>show 需要一个程序名称。</source>
        <translation>show needs one program name.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="420"/>
        <source>homes 不需要其他参数。</source>
        <translation>homes takes no further arguments.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="455"/>
        <source>purge-home 需要一个主目录的名称或文件夹。</source>
        <translation>purge-home needs the name or the folder of one home folder.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="467"/>
        <source>没有找到主目录“%1”。</source>
        <translation>No home folder named “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="470"/>
        <source>无法删除主目录“%1”：%2</source>
        <translation>The home folder “%1” could not be deleted: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="471"/>
        <source>已删除主目录“%1”。</source>
        <translation>Deleted the home folder “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="72"/>
        <source>%1	已是最新版本</source>
        <translation>%1	up to date</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="74"/>
        <source>%1	有更新	%2</source>
        <translation>%1	update available	%2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="76"/>
        <source>%1	没有更新信息</source>
        <translation>%1	no update information</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="77"/>
        <source>%1	不支持的更新信息	%2</source>
        <translation>%1	unsupported update information	%2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="81"/>
        <source>%1	检查失败	%2</source>
        <translation>%1	check failed	%2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="256"/>
        <source>已下载 %1 / %2（%3%）</source>
        <translation>Downloaded %1 of %2 (%3%)</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="266"/>
        <source>正在安装新版本……</source>
        <translation>Installing the new version…</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="279"/>
        <source>已更新“%1”。</source>
        <translation>Updated “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="280"/>
        <source>已将“%1”更新到 %2。</source>
        <translation>Updated “%1” to %2.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="281"/>
        <source>下载了 %1，新版本共 %2。</source>
        <translation>Downloaded %1 of the new version&apos;s %2.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="287"/>
        <source>“%1”已是最新版本。</source>
        <translation>“%1” is up to date.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="290"/>
        <source>“%1”没有更新信息，无法更新。</source>
        <translation>“%1” carries no update information and cannot be updated.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="291"/>
        <source>“%1”的更新信息不受支持：%2</source>
        <translation>The update information of “%1” is not supported: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="294"/>
        <source>已取消更新，“%1”保持原样。</source>
        <translation>Update cancelled; “%1” stays as it was.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="297"/>
        <source>无法更新“%1”，已安装的版本保持原样。%2</source>
        <translation>“%1” could not be updated; the installed version stays as it was. %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="300"/>
        <source>没有更新“%1”，已安装的版本保持原样。%2要装回旧版本，请加 --allow-downgrade。</source>
        <translation>“%1” was not updated; the installed version stays as it was. %2 To install the older version, add --allow-downgrade.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="379"/>
        <source>无法更改自动检查更新：%1</source>
        <translation>Cannot change the automatic check for updates: %1</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="381"/>
        <source>已关闭自动检查更新。</source>
        <translation>The automatic check for updates is off.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="383"/>
        <source>已打开自动检查更新：每天一次，以及登录后（systemd 用户定时器 %1）。</source>
        <translation>The automatic check for updates is on: once a day and after login (systemd user timer %1).</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="387"/>
        <source>已打开自动检查更新：每次登录后检查一次（没有 systemd 用户管理器，改用自动启动项 %1）。</source>
        <translation>The automatic check for updates is on: once after each login (there is no systemd user manager, so the autostart entry %1 does it).</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="422"/>
        <source>（%1/%2）%3</source>
        <translation>(%1/%2) %3</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="484"/>
        <source>“%1”：%2</source>
        <translation>“%1”: %2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="488"/>
        <source>%1 个程序已更新，%2 个已是最新版本，%3 个没有可用的更新信息，%4 个无法更新。</source>
        <translation>%1 updated, %2 up to date, %3 without update information, %4 could not be updated.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="494"/>
        <source>已取消，其余的程序没有更新。</source>
        <translation>Cancelled; the other programs were not updated.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="531"/>
        <source>无法识别更新来源“%1”，应为 %2。</source>
        <translation>Cannot read the update source “%1”; it should be %2.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="544"/>
        <source>已取消“%1”的更新来源。</source>
        <translation>The update source of “%1” is taken back.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="550"/>
        <source>已记下“%1”的更新来源；软件包自带的更新信息（%2）仍然优先，要改用这个来源，请加上 --prefer-source。</source>
        <translation>The update source of “%1” is noted; the package&apos;s own update information (%2) still comes first. To use this source instead, add --prefer-source.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="554"/>
        <source>“%1”今后从 %2 更新。</source>
        <translation>“%1” is updated from %2 from now on.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="567"/>
        <source>rollback 需要一个程序名称。</source>
        <translation>rollback needs the name of a program.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="590"/>
        <source>已将“%1”回退到上一版本。</source>
        <translation>“%1” is back at its previous version.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="591"/>
        <source>已将“%1”从 %2 回退到 %3。</source>
        <translation>“%1” went back from %2 to %3.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="623"/>
        <source>--source 需要程序名称和来源，只能再加 --prefer-source。</source>
        <translation>--source needs the name of a program and a source, and takes only --prefer-source besides.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="630"/>
        <source>--auto 只能是 on 或 off，且不能与其他选项一起使用。</source>
        <translation>--auto takes on or off, and no other option with it.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="634"/>
        <source>--notify 只能与 --check 一起使用。</source>
        <translation>--notify goes with --check only.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="638"/>
        <source>--random-delay 只能与 --check 一起使用，且是 0 到 86400 之间的秒数。</source>
        <translation>--random-delay goes with --check only, and is a number of seconds from 0 to 86400.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="644"/>
        <source>--all 更新每个程序：不能再写程序名称、--check、--allow-downgrade 或 --allow-other-program。</source>
        <translation>--all updates every program: it takes no program name, --check, --allow-downgrade or --allow-other-program.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="651"/>
        <source>update 需要一个程序名称；只检查时可以不写名称。</source>
        <translation>update needs the name of a program; only --check works without one.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="566"/>
        <source>未知的命令或选项“%1”。</source>
        <translation>Unknown command or option “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="304"/>
        <source>没有更新“%1”，已安装的版本保持原样。%2确要换成这个程序，请加 --allow-other-program。</source>
        <translation>“%1” was not updated; the installed version stays as it was. %2 To replace it with that program all the same, add --allow-other-program.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline.cpp" line="408"/>
        <source>保留了主目录：%1</source>
        <translation>Home folder kept: %1</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="137"/>
        <source>%1	发布者替换了已发布的文件	%2</source>
        <translation>%1	the publisher replaced the published file	%2</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="284"/>
        <source>新版本没有签名，已安装的版本也没有。</source>
        <translation>The new version is not signed, and neither was the installed one.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="309"/>
        <source>没有更新“%1”，已安装的版本保持原样。%2确知这个文件可信时，请加 --accept-replaced-release。</source>
        <translation>“%1” was not updated; the installed version stays as it was. %2 When you know this file can be trusted, add --accept-replaced-release.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="313"/>
        <source>没有更新“%1”，已安装的版本保持原样。%2确知新密钥属于发布者时，请加 --accept-new-key %3。</source>
        <translation>“%1” was not updated; the installed version stays as it was. %2 When you know the new key is the publisher&apos;s, add --accept-new-key %3.</translation>
    </message>
    <message>
        <location filename="../../src/cli/commandline_updates.cpp" line="649"/>
        <source>--accept-replaced-release 和 --accept-new-key 只能用于更新一个程序。</source>
        <translation>--accept-replaced-release and --accept-new-key go only with the update of one program.</translation>
    </message>
</context>
<context>
    <name>Core</name>
    <message>
        <location filename="../../src/engine/core_workarea.cpp" line="225"/>
        <source>无法使用临时文件夹 %1：%2。</source>
        <translation>The temporary folder %1 cannot be used: %2.</translation>
    </message>
    <message>
        <location filename="../../src/engine/core_workarea.cpp" line="255"/>
        <source>无法在临时文件夹 %1 中创建工作文件夹：%2。</source>
        <translation>No working folder can be created in the temporary folder %1: %2.</translation>
    </message>
    <message>
        <location filename="../../src/engine/core_workarea.cpp" line="299"/>
        <source>无法写入数据文件夹 %1：%2。在解决这个问题之前，软件无法安装。</source>
        <translation>The data folder %1 cannot be written: %2. Programs cannot be installed until this is solved.</translation>
    </message>
</context>
<context>
    <name>DataHomeLock</name>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="91"/>
        <source>无法创建文件夹 %1：%2。</source>
        <translation>The folder %1 cannot be created: %2.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="97"/>
        <source>无法打开 %1：%2。</source>
        <translation>%1 cannot be opened: %2.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="110"/>
        <source>无法锁定 %1：%2。</source>
        <translation>%1 cannot be locked: %2.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="128"/>
        <source>另一个 Orvexa 正在修改已安装的程序。</source>
        <translation>Another Orvexa is changing the installed programs.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="147"/>
        <source>已中止。</source>
        <translation>Stopped.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="153"/>
        <source>另一个 Orvexa 正在修改已安装的程序，请稍后再试。</source>
        <translation>Another Orvexa is changing the installed programs; please try again later.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/datahomelock.cpp" line="154"/>
        <source>另一个 Orvexa（进程 %1）正在修改已安装的程序，请稍后再试。</source>
        <translation>Another Orvexa (process %1) is changing the installed programs; please try again later.</translation>
    </message>
</context>
<context>
    <name>EditProgramDialog</name>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="42"/>
        <source>编辑“%1”</source>
        <translation>Edit “%1”</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="55"/>
        <source>图标预览</source>
        <translation>Icon preview</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="56"/>
        <source>选择图标文件…</source>
        <translation>Choose an icon file…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="63"/>
        <source>或输入图标主题中的图标名称</source>
        <translation>or type the name of an icon of the icon theme</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="64"/>
        <source>图标名称：</source>
        <translation>Icon name:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="88"/>
        <source>例如 --scale 1.5，放在要打开的文件之前</source>
        <translation>e.g. --scale 1.5, given before the files to open</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="94"/>
        <source>例如 QT_SCALE_FACTOR=1.5</source>
        <translation>e.g. QT_SCALE_FACTOR=1.5</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="95"/>
        <source>使用真实的主目录，而不是私有主目录</source>
        <translation>Use the real home folder instead of the private one</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="98"/>
        <source>不使用沙盒启动（Electron 程序）</source>
        <translation>Start without the sandbox (Electron programs)</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="101"/>
        <source>优先使用独立显卡</source>
        <translation>Prefer the discrete graphics card</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="106"/>
        <source>空着则不放进 PATH</source>
        <translation>Leave empty to keep it off PATH</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="131"/>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="132"/>
        <source>图标：</source>
        <translation>Icon:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="133"/>
        <source>类别：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="134"/>
        <source>启动参数：</source>
        <translation>Arguments:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="135"/>
        <source>环境变量：</source>
        <translation>Environment:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="139"/>
        <source>终端命令：</source>
        <translation>Terminal command:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="144"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="145"/>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="174"/>
        <source>选择图标文件</source>
        <translation>Choose an icon file</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="174"/>
        <source>图标文件(*.png *.svg)</source>
        <translation>Icon files (*.png *.svg)</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="258"/>
        <source>当前图标主题中没有名为“%1”的图标。</source>
        <translation>The current icon theme has no icon named “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="304"/>
        <source>无法读取启动参数：引号没有配对。</source>
        <translation>Cannot read the arguments: a quote is not closed.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="313"/>
        <source>环境变量要写成“名称=值”，名称只能由字母、数字和下划线组成：%1</source>
        <translation>Environment variables are written as “NAME=value”, with a name of letters, digits and underscores only: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/editprogramdialog.cpp" line="320"/>
        <source>无法读取环境变量：引号没有配对。</source>
        <translation>Cannot read the environment variables: a quote is not closed.</translation>
    </message>
</context>
<context>
    <name>FileOps</name>
    <message>
        <location filename="../../src/base/fileops.cpp" line="189"/>
        <source>只读文件系统</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="192"/>
        <source>权限不足</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="194"/>
        <source>磁盘空间不足</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="196"/>
        <source>超出磁盘配额</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="198"/>
        <source>文件或文件夹不存在</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="200"/>
        <source>路径中有一项不是文件夹</source>
        <translation>part of the path is not a folder</translation>
    </message>
    <message>
        <location filename="../../src/base/fileops.cpp" line="202"/>
        <source>名称太长</source>
        <translation>name too long</translation>
    </message>
</context>
<context>
    <name>InstallPage</name>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="51"/>
        <source>安装进度</source>
        <translation>Installation progress</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="167"/>
        <source>安装已取消</source>
        <translation>Installation cancelled</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="167"/>
        <source>已取消，未做任何更改</source>
        <translation>Cancelled, nothing was changed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="57"/>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="61"/>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="65"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="113"/>
        <source>正在安装</source>
        <translation>Installing</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="113"/>
        <source>本界面显示安装情况，安装成功后退出即可。</source>
        <translation>This page shows how the installation went; close it once it has succeeded.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="129"/>
        <source>已复制 %1 / %2，还剩 %3</source>
        <translation>Copied %1 of %2, %3 left</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="138"/>
        <source>安装完成</source>
        <translation>Installed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="138"/>
        <source>您现在可以关闭窗口并从启动器打开安装的软件。</source>
        <translation>You can close the window now and start the program from the launcher.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="152"/>
        <source>安装失败</source>
        <translation>Installation failed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="152"/>
        <source>未做任何更改，原因如下。</source>
        <translation>Nothing was changed; the reason follows.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installpage.cpp" line="69"/>
        <source>打开</source>
        <translation>Open</translation>
    </message>
</context>
<context>
    <name>Installation</name>
    <message>
        <location filename="../../src/install/installation.cpp" line="86"/>
        <source>已取消安装，没有留下任何文件。</source>
        <translation>Installation cancelled; nothing was left behind.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="101"/>
        <source>无法创建文件夹 %1：%2。</source>
        <translation>The folder %1 cannot be created: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="512"/>
        <source>“%1”已被卸载。</source>
        <translation>“%1” has been uninstalled.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="130"/>
        <source>已经安装了名为“%1”的程序。</source>
        <translation>A program named “%1” is installed already.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="463"/>
        <source>无法写入安装记录 %1：%2。</source>
        <translation>The install record %1 cannot be written: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_package.cpp" line="124"/>
        <source>无法保留上一版本 %1：%2。</source>
        <translation>Cannot keep the previous version %1: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_package.cpp" line="78"/>
        <source>无法将软件包复制到 %1。</source>
        <translation>The package could not be copied to %1.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_package.cpp" line="58"/>
        <location filename="../../src/install/installation_package.cpp" line="93"/>
        <source>无法将软件包复制到 %1：%2</source>
        <translation>The package could not be copied to %1: %2</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="592"/>
        <source>软件名称“%1”不能用作快捷方式的文件名，请换一个名称。</source>
        <translation>The name “%1” cannot be used as the file name of a launcher entry; please choose another name.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="603"/>
        <source>无法打开软件包 %1。</source>
        <translation>The package %1 cannot be opened.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="584"/>
        <location filename="../../src/install/installation.cpp" line="608"/>
        <source>软件包的文件名太长，无法为它创建私有主目录，请将软件包改名后再安装。</source>
        <translation>The package&apos;s file name is too long for its private home folder; rename the package and install it again.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_package.cpp" line="24"/>
        <source>无法将软件包复制到 %1：已经安装了同名的软件包。</source>
        <translation>The package could not be copied to %1: a package of the same name is installed already.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_package.cpp" line="52"/>
        <source>无法为软件包 %1 添加执行权限。</source>
        <translation>The package %1 cannot be made executable.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="641"/>
        <source>无法保存图标 %1：%2。</source>
        <translation>The icon %1 cannot be saved: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="684"/>
        <source>无法创建私有主目录 %1。</source>
        <translation>The private home folder %1 cannot be created.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="693"/>
        <source>无法写入快捷方式 %1。</source>
        <translation>The launcher entry %1 cannot be written.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_types.cpp" line="71"/>
        <location filename="../../src/install/installation_types.cpp" line="87"/>
        <source>无法复制文件类型说明 %1：%2。</source>
        <translation>The file-type description %1 cannot be copied: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation_types.cpp" line="153"/>
        <source>无法复制文件类型图标 %1：%2。</source>
        <translation>The file-type icon %1 cannot be copied: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="525"/>
        <source>“%1”已是最新版本。</source>
        <translation>“%1” is up to date.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="528"/>
        <source>“%1”在下载期间换成了另一个版本，请重新检查更新。</source>
        <translation>“%1” was replaced by another version during the download; check for updates again.</translation>
    </message>
    <message>
        <location filename="../../src/install/installation.cpp" line="534"/>
        <source>“%1”在此期间换成了另一个版本，保留的上一版本也已不同，请重新打开程序列表。</source>
        <translation>“%1” was replaced by another version meanwhile, and the previous version kept is another one too; open the list of programs again.</translation>
    </message>
</context>
<context>
    <name>InstalledPrograms</name>
    <message>
        <location filename="../../src/datahome/confineddeletion.cpp" line="117"/>
        <source>记录中的路径不属于 Orvexa：%1</source>
        <translation>The path in the record does not belong to Orvexa: %1</translation>
    </message>
    <message>
        <location filename="../../src/datahome/installedprograms.cpp" line="229"/>
        <source>无法读取安装记录 %1。</source>
        <translation>Cannot read the install record %1.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/installedprograms.cpp" line="231"/>
        <source>这个程序没有安装记录（它是由旧版本安装的）。重新安装后即可更改。</source>
        <translation>This program has no install record (an older version installed it). Install it again to change this.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/installedprograms.cpp" line="241"/>
        <source>无法写入安装记录 %1：%2。</source>
        <translation>The install record %1 cannot be written: %2.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/installedprograms.cpp" line="426"/>
        <source>无法写入文件关联 %1：%2。</source>
        <translation>The file associations %1 cannot be written: %2.</translation>
    </message>
    <message>
        <location filename="../../src/datahome/installedprograms.cpp" line="214"/>
        <source>“%1”已被卸载。</source>
        <translation>“%1” has been uninstalled.</translation>
    </message>
</context>
<context>
    <name>InstalledProgramsDialog</name>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="33"/>
        <source>卸载“%1”？</source>
        <translation>Uninstall “%1”?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="34"/>
        <source>将删除它的快捷方式、软件包、图标和文件类型。</source>
        <translation>Its launcher entry, package, icon and file types will be removed.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="35"/>
        <source>同时删除私有主目录</source>
        <translation>Also delete its private home folder</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="38"/>
        <location filename="../../src/wizard/programquestions.cpp" line="49"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="549"/>
        <location filename="../../src/wizard/programquestions.cpp" line="39"/>
        <source>卸载</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="46"/>
        <source>删除主目录“%1”？</source>
        <translation>Delete the home folder “%1”?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="47"/>
        <source>其中的 %1 数据（设置、缓存、下载的文件）将被删除，无法恢复。</source>
        <translation>The %1 of data in it (settings, caches, downloaded files) will be deleted for good.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="673"/>
        <location filename="../../src/wizard/programquestions.cpp" line="50"/>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="57"/>
        <source>把“%1”换成旧版本？</source>
        <translation>Replace “%1” with an older version?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="59"/>
        <source>旧版本可能带着已经修复的错误。只有确知需要它时才安装。</source>
        <translation>An older version may bring back faults that were fixed since. Install it only if you know you need it.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="60"/>
        <location filename="../../src/wizard/programquestions.cpp" line="109"/>
        <location filename="../../src/wizard/programquestions.cpp" line="125"/>
        <source>保留当前版本</source>
        <translation>Keep the current version</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="61"/>
        <source>安装旧版本</source>
        <translation>Install the older version</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="141"/>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="144"/>
        <source>已安装的程序</source>
        <translation>Installed programs</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="536"/>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="165"/>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="185"/>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="187"/>
        <source>已卸载程序留下的主目录</source>
        <translation>Home folders left by uninstalled programs</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="192"/>
        <source>卸载程序时保留的私有主目录会列在这里。现在没有这样的主目录。</source>
        <translation>Home folders kept when programs are uninstalled are listed here. There are none now.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="549"/>
        <source>卸载%1</source>
        <translation>Uninstall %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="546"/>
        <source>打开主目录</source>
        <translation>Open home folder</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="546"/>
        <source>打开%1的主目录</source>
        <translation>Open the home folder of %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="536"/>
        <source>更新%1</source>
        <translation>Update %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="673"/>
        <source>删除主目录%1</source>
        <translation>Delete the home folder %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="698"/>
        <source>已删除主目录“%1”。</source>
        <translation>Deleted the home folder “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="699"/>
        <source>无法删除主目录“%1”：%2</source>
        <translation>The home folder “%1” could not be deleted: %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="725"/>
        <source>无法卸载“%1”：%2</source>
        <translation>“%1” could not be uninstalled: %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="728"/>
        <source>“%1”已卸载，但以下文件无法删除：%2</source>
        <translation>“%1” is uninstalled, but these files could not be removed: %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="730"/>
        <source>已卸载“%1”。</source>
        <translation>Uninstalled “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="490"/>
        <source>有更新</source>
        <translation>Update available</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="151"/>
        <source>用 Orvexa 安装的程序会列在这里，在这里可以更新、卸载它们，或打开它们的私有主目录。
要安装程序，请在 Orvexa 的主窗口中打开它的 AppImage 软件包，或在文件管理器中用 Orvexa 打开它。</source>
        <translation>Programs installed with Orvexa are listed here, to update, to uninstall, or to open their private home folders.
To install a program, open its AppImage package in Orvexa&apos;s main window, or open it with Orvexa in the file manager.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="169"/>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="201"/>
        <source>全部更新</source>
        <translation>Update all</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="174"/>
        <source>自动检查更新</source>
        <translation>Check for updates automatically</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="325"/>
        <source>无法更改自动检查更新：%1</source>
        <translation>Cannot change the automatic check for updates: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="328"/>
        <source>已关闭自动检查更新。</source>
        <translation>The automatic check for updates is off.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="329"/>
        <source>已打开自动检查更新：有可用的更新时会发出通知。</source>
        <translation>The automatic check for updates is on: a notification tells when updates are available.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="384"/>
        <source>%1 · 软件包 %2 · 主目录 %3</source>
        <translation>%1 · package %2 · home %3</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="388"/>
        <source>%1 · 上一版本 %2 占 %3</source>
        <translation>%1 · previous version %2 takes %3</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="360"/>
        <source>更新来源（优先）：%1</source>
        <translation>Update source (first): %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="360"/>
        <source>更新来源：%1</source>
        <translation>Update source: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="495"/>
        <source>已是最新</source>
        <translation>Up to date</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="498"/>
        <source>没有更新信息</source>
        <translation>No update information</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="498"/>
        <source>不支持</source>
        <translation>Unsupported</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="499"/>
        <source>不支持的更新信息：%1</source>
        <translation>Unsupported update information: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="503"/>
        <source>检查失败</source>
        <translation>Check failed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="505"/>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="511"/>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="523"/>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="543"/>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="543"/>
        <source>编辑%1</source>
        <translation>Edit %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="557"/>
        <source>更新来源…</source>
        <translation>Update Source…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="560"/>
        <source>回退到上一版本</source>
        <translation>Go Back to the Previous Version</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="461"/>
        <source>%1 · 最后使用于 %2</source>
        <translation>%1 · last used %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="752"/>
        <source>已保存“%1”的更改。</source>
        <translation>Saved the changes to “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="84"/>
        <source>正在检查更新……</source>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="237"/>
        <source>“%1”没有安装记录（它是由旧版本安装的），重新安装后才能指定更新来源。</source>
        <translation>“%1” has no install record (an older version installed it); install it again to give it an update source.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="243"/>
        <source>已保存“%1”的更新来源。</source>
        <translation>The update source of “%1” is saved.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="268"/>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="276"/>
        <source>无法回退“%1”：%2</source>
        <translation>Cannot take “%1” back: %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="281"/>
        <source>正在回退“%1”……</source>
        <translation>Taking “%1” back…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="67"/>
        <source>把“%1”换成另一个程序？</source>
        <translation>Replace “%1” by another program?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="69"/>
        <source>更新来源可能给错了，或者被人换过。只有确知这是你要的程序时才安装。</source>
        <translation>The source of updates may be wrong, or someone may have swapped it. Install it only if you know this is the program you want.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="71"/>
        <source>保留当前程序</source>
        <translation>Keep the current program</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="72"/>
        <source>换成这个程序</source>
        <translation>Replace it by this program</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="733"/>
        <source>保留了主目录：%1</source>
        <translation>Home folder kept: %1</translation>
    </message>
    <message numerus="yes">
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="143"/>
        <source>%n 个有更新</source>
        <translation>
            <numerusform>%n has an update</numerusform>
            <numerusform>%n have updates</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="145"/>
        <source>%n 个已是最新版本</source>
        <translation>
            <numerusform>%n is up to date</numerusform>
            <numerusform>%n are up to date</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="147"/>
        <source>%n 个无法检查</source>
        <translation>
            <numerusform>%n could not be checked</numerusform>
            <numerusform>%n could not be checked</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="149"/>
        <source>%n 个没有可用的更新信息</source>
        <translation>
            <numerusform>%n has no usable update information</numerusform>
            <numerusform>%n have no usable update information</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="150"/>
        <source>检查了 %n 个程序：%1。</source>
        <translation>
            <numerusform>Checked %n program: %1.</numerusform>
            <numerusform>Checked %n programs: %1.</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="150"/>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog_updates.cpp" line="213"/>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../src/wizard/installedprogramsdialog.cpp" line="490"/>
        <source>发布者替换了已发布的文件</source>
        <translation>The publisher replaced the published file</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="105"/>
        <source>安装“%1”被替换过的文件？</source>
        <translation>Install the replaced file of “%1”?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="108"/>
        <source>只有确知发布者重新发布了这个文件时才安装，例如发布者说明过。</source>
        <translation>Install it only when you know the publisher published this file again, for instance because they said so.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="110"/>
        <source>安装替换后的文件</source>
        <translation>Install the replaced file</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="117"/>
        <source>信任“%1”的新签名密钥？</source>
        <translation>Trust the new signing key of “%1”?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="122"/>
        <source>新密钥的指纹：%1</source>
        <translation>The new key&apos;s fingerprint: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="124"/>
        <source>只有从发布者那里核对过这个指纹时才信任它。</source>
        <translation>Trust it only when you have compared this fingerprint with the one the publisher gives.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programquestions.cpp" line="126"/>
        <source>信任新密钥并更新</source>
        <translation>Trust the new key and update</translation>
    </message>
</context>
<context>
    <name>LaunchDoctor</name>
    <message>
        <location filename="../../src/launch/launchdoctor.cpp" line="125"/>
        <source>移除程序</source>
        <translation>Remove the program</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchdoctor.cpp" line="127"/>
        <source>不使用沙盒启动</source>
        <translation>Start without the sandbox</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchdoctor.cpp" line="131"/>
        <source>回退到上一版本</source>
        <translation>Go Back to the Previous Version</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchdoctor.cpp" line="134"/>
        <source>查看日志</source>
        <translation>Show the log</translation>
    </message>
    <message numerus="yes">
        <location filename="../../src/launch/launchdoctor.cpp" line="311"/>
        <source>%n 个程序有可用更新</source>
        <translation>
            <numerusform>An update is available for %n program</numerusform>
            <numerusform>Updates are available for %n programs</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../src/launch/launchdoctor.cpp" line="313"/>
        <location filename="../../src/launch/launchdoctor.cpp" line="314"/>
        <source>查看更新</source>
        <translation>Show the updates</translation>
    </message>
</context>
<context>
    <name>LaunchFailure</name>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="93"/>
        <source>它的软件包内容以 %1 压缩，而软件包自带的运行时无法解压 %1，因此无法启动。请下载较新版本的软件包。</source>
        <translation>Its package&apos;s contents are compressed with %1, which the package&apos;s own runtime cannot decompress, so it cannot start. Please download a newer version of the package.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="97"/>
        <source>它的软件包中没有可以运行的 AppRun，因此无法启动。请下载其他版本，或告知软件包的作者。</source>
        <translation>Its package has no AppRun that can run, so it cannot start. Please download another version, or tell the package&apos;s author.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="72"/>
        <source>“%1”无法启动</source>
        <translation>“%1” could not start</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="81"/>
        <source>它的软件包已被移动或删除。可以移除这个程序，再重新安装。</source>
        <translation>Its package was moved or deleted. You can remove the program and install it again.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="85"/>
        <source>这个软件包是为 %1 处理器制作的，本机是 %2。请下载适合本机的版本。</source>
        <translation>This package was made for %1 processors; this computer is %2. Download the version for this computer.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="86"/>
        <source>其他</source>
        <translation>another kind</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="89"/>
        <source>它需要 FUSE 才能运行，而本机缺少 FUSE（libfuse2）。请安装 libfuse2 软件包。</source>
        <translation>It needs FUSE to run, and this system lacks FUSE (libfuse2). Install the libfuse2 package.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="91"/>
        <source>它的沙盒需要的用户命名空间被系统禁止了。可以不使用沙盒启动它，以后也这样启动。</source>
        <translation>The system forbids the user namespaces its sandbox needs. You can start it without the sandbox, now and from then on.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="102"/>
        <source>无法运行它的软件包：%1。</source>
        <translation>Its package cannot be run: %1.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="104"/>
        <source>它在启动时崩溃了（%1）。日志里也许有原因。</source>
        <translation>It crashed while starting (%1). The log may say why.</translation>
    </message>
    <message>
        <location filename="../../src/launch/launchfailure.cpp" line="106"/>
        <source>它在启动时出错退出（退出码 %1）。日志里也许有原因。</source>
        <translation>It ended with an error while starting (exit code %1). The log may say why.</translation>
    </message>
</context>
<context>
    <name>LaunchSettings</name>
    <message>
        <location filename="../../src/datahome/installrecord.cpp" line="169"/>
        <source>注意：%1 让程序启动时载入它指定的库，这些库能改变程序的一切行为；请只填写你信任的库或文件夹。</source>
        <translation>Note: %1 makes the program load the libraries it names when it starts, and those can change anything the program does; give only libraries or folders you trust.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="115"/>
        <source>正在安装，要停止吗？</source>
        <translation>Stop the installation?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="116"/>
        <source>停止后已复制的部分会被移除，不会做任何更改。</source>
        <translation>What has been copied so far is removed; nothing is changed.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="117"/>
        <source>继续安装</source>
        <translation>Keep installing</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="118"/>
        <source>停止并关闭</source>
        <translation>Stop and close</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="269"/>
        <source>安装中</source>
        <translation>Installing</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="296"/>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="89"/>
        <source>已经安装了“%1”</source>
        <translation>“%1” is installed already</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="90"/>
        <source>要用这个软件包替换已安装的版本吗？它的私有主目录和快捷方式会保留。</source>
        <translation>Replace the installed version with this package? Its private home folder and launcher entry stay.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="91"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="92"/>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="146"/>
        <source>新的文件类型</source>
        <translation>new file type</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="147"/>
        <source>可用它打开</source>
        <translation>also opens with it</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="299"/>
        <source>安装失败</source>
        <translation>Installation failed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="332"/>
        <source>主菜单</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="333"/>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="334"/>
        <source>最大化</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="335"/>
        <source>关闭窗口</source>
        <translation>Close window</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="336"/>
        <source>退出全屏</source>
        <translation>Leave full screen</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="352"/>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="353"/>
        <source>已安装的程序</source>
        <translation>Installed programs</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="356"/>
        <source>程序文件夹</source>
        <translation>Programs folder</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="357"/>
        <source>主目录文件夹</source>
        <translation>Home folders</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="358"/>
        <source>快捷方式文件夹</source>
        <translation>Launcher entries folder</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="312"/>
        <source>它已不再安装。</source>
        <translation>It is no longer installed.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/mainwindow.cpp" line="472"/>
        <source>无法启动“%1”：%2</source>
        <translation>Cannot start “%1”: %2</translation>
    </message>
</context>
<context>
    <name>OpenFilePage</name>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="45"/>
        <source>软件包的签名无效</source>
        <translation>The package&apos;s signature is invalid</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="47"/>
        <source>%1
软件包可能在签名后被改动过，安装它可能不安全。仍要继续吗？</source>
        <translation>%1
The package may have been changed after it was signed, and installing it may not be safe. Go on all the same?</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="48"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="49"/>
        <source>仍要继续</source>
        <translation>Go on</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="119"/>
        <source>请您打开软件包</source>
        <translation>Open a package</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="119"/>
        <source>拖动软件包到此或者使用文件选择对话框打开。</source>
        <translation>Drag a package here or open it with the file dialog.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="190"/>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="192"/>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="213"/>
        <source>AppImage 软件包</source>
        <translation>AppImage package</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="214"/>
        <source>ISO 格式的 AppImage 软件包</source>
        <translation>AppImage package in ISO format</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="215"/>
        <source>正在读取软件包</source>
        <translation>Reading the package</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="288"/>
        <source>打开软件包</source>
        <translation>Open package</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="288"/>
        <source>软件包(*.appimage)</source>
        <translation>Packages (*.appimage)</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="313"/>
        <source>文件路径：</source>
        <translation>File path: </translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="365"/>
        <source>已签名，密钥指纹：%1</source>
        <translation>Signed, key fingerprint: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="368"/>
        <source>未签名</source>
        <translation>Not signed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="373"/>
        <source>已签名，但无法核对（%1），将按未签名的软件包安装。</source>
        <translation>Signed, but the signature cannot be checked (%1); it installs like an unsigned package.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="376"/>
        <source>签名无效：%1</source>
        <translation>Invalid signature: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="411"/>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="413"/>
        <source>开发者：%1</source>
        <translation>Developer: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="415"/>
        <source>许可证：%1</source>
        <translation>Licence: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="421"/>
        <source>主页：%1</source>
        <translation>Homepage: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="197"/>
        <source>仅运行一次</source>
        <translation>Run once</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openfilepage.cpp" line="345"/>
        <source>软件包没有可用的图标，将使用通用图标。</source>
        <translation>The package has no usable icon; a generic icon will be used.</translation>
    </message>
</context>
<context>
    <name>OpenIconPage</name>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="339"/>
        <source>软件包中的 %1</source>
        <translation>%1 in the package</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="72"/>
        <source>请您选择程序图标</source>
        <translation>Choose the program&apos;s icon</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="72"/>
        <source>您可以指定图片或者通过主题选择图标。</source>
        <translation>Pick a picture, or choose an icon of the theme.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="74"/>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="76"/>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="84"/>
        <source>来源：</source>
        <translation>Source:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="90"/>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="92"/>
        <location filename="../../src/wizard/openiconpage.cpp" line="120"/>
        <source>打开图标</source>
        <translation>Open icon</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="120"/>
        <source>图标文件(*.png *.svg)</source>
        <translation>Icon files (*.png *.svg)</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="148"/>
        <location filename="../../src/wizard/openiconpage.cpp" line="389"/>
        <source>请将图标文件拖动到此</source>
        <translation>Drag an icon file here</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="151"/>
        <location filename="../../src/wizard/openiconpage.cpp" line="171"/>
        <source>图标预览</source>
        <translation>Icon preview</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="197"/>
        <source>图标名称：</source>
        <translation>Icon name:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="348"/>
        <source>图标路径：</source>
        <translation>Icon path: </translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="177"/>
        <source>输入名称或在下方挑选</source>
        <translation>Type a name or pick one below</translation>
    </message>
    <message>
        <location filename="../../src/wizard/openiconpage.cpp" line="185"/>
        <source>主题中的应用程序图标</source>
        <translation>Application icons of the theme</translation>
    </message>
</context>
<context>
    <name>PackageLoad</name>
    <message>
        <location filename="../../src/install/packageload.cpp" line="445"/>
        <source>%1 链接</source>
        <translation>%1 links</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="516"/>
        <source>软件包的签名无效，它可能在签名后被改动过，安装它可能不安全。</source>
        <translation>The package&apos;s signature is invalid: it may have been changed after it was signed, and installing it may not be safe.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="520"/>
        <source>软件包已签名，但无法核对（%1），将按未签名的软件包安装。</source>
        <translation>The package is signed, but the signature cannot be checked (%1); it is installed like an unsigned package.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="523"/>
        <source>该软件包的内容以 %1 压缩，而它自带的运行时无法解压 %1，它在本机无法启动。请下载较新版本的软件包。</source>
        <translation>The package&apos;s contents are compressed with %1, which its own runtime cannot decompress: it cannot start on this computer. Please download a newer version of the package.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="532"/>
        <source>软件包自带的启动项有误：%1。软件包中也没有可以运行的 AppRun，安装后它无法启动。</source>
        <translation>The package&apos;s own launcher entry is broken: %1. The package has no AppRun that can run either, so it cannot start once installed.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="47"/>
        <source>无法读取软件包的内容，未找到图标和文件类型。</source>
        <translation>the contents could not be read; no icon or file types were found</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="63"/>
        <source>软件包要写入的图标和描述超过了 %1，已停止读取。若确实需要，可在设置 load/maxMiB 中调高上限。</source>
        <translation>The package&apos;s icons and descriptions come to more than %1; reading stopped. If this is really needed, raise the limit in the setting load/maxMiB.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="67"/>
        <source>软件包要写入的文件超过了 %1 个，已停止读取。若确实需要，可在设置 load/maxFiles 中调高上限。</source>
        <translation>The package has more than %1 files to write; reading stopped. If this is really needed, raise the limit in the setting load/maxFiles.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="71"/>
        <source>软件包中的文件夹超过了 %1 层，已停止读取。若确实需要，可在设置 load/maxDepth 中调高上限。</source>
        <translation>The package&apos;s folders are nested more than %1 levels deep; reading stopped. If this is really needed, raise the limit in the setting load/maxDepth.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="74"/>
        <source>软件包中的 %1 有 %2，比任何图标或描述都大得多，已停止读取。</source>
        <translation>%1 in the package has %2, far more than any icon or description; reading stopped.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="77"/>
        <source>临时文件夹 %1 只剩 %2 可用空间，已停止读取。请清理磁盘后重试。</source>
        <translation>The temporary folder %1 has only %2 free; reading stopped. Free some disk space and try again.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="140"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="211"/>
        <source>这是一个文件夹，不是 AppImage 软件包。</source>
        <translation>This is a folder, not an AppImage package.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="217"/>
        <source>无法读取该文件：%1。</source>
        <translation>The file cannot be read: %1.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="220"/>
        <source>该文件不是 AppImage 软件包。</source>
        <translation>This file is not an AppImage package.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="223"/>
        <source>无法读取文件名“%1”：其中有系统无法识别的字符，请将文件改名后再打开。</source>
        <translation>The file name “%1” holds characters that the system cannot read; rename the file and open it again.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="225"/>
        <source>文件 %1 不存在。</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="484"/>
        <source>软件包的根目录中没有它的启动项（.desktop 文件）</source>
        <translation>the package has no launcher entry (.desktop file) at its root</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="486"/>
        <source>无法读取它的启动项文件</source>
        <translation>its launcher entry file cannot be read</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="488"/>
        <source>启动项中没有 [Desktop Entry] 组</source>
        <translation>the entry has no [Desktop Entry] group</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="490"/>
        <source>启动项中没有 Exec（启动命令）</source>
        <translation>the entry has no Exec (start command)</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="492"/>
        <source>启动项中没有 Name（名称）</source>
        <translation>the entry has no Name</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="537"/>
        <source>软件包自带的启动项有误：%1。安装时将使用本程序生成的启动项。</source>
        <translation>The package&apos;s own launcher entry is faulty: %1. Installing uses an entry made by Orvexa instead.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="542"/>
        <source>该软件包声明它不希望被集成到启动器中，安装后它可能不会按预期显示。</source>
        <translation>The package asks not to be integrated into the launcher; once installed it may not show up as expected.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="512"/>
        <source>该软件包是为 %1 处理器构建的，本机是 %2，安装后可能无法运行。</source>
        <translation>The package was built for %1 processors and this computer is %2; it may not run once installed.</translation>
    </message>
    <message>
        <location filename="../../src/install/packageload.cpp" line="513"/>
        <source>其他</source>
        <translation>another</translation>
    </message>
</context>
<context>
    <name>PackageSignature</name>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="150"/>
        <source>软件包没有附带签名所用的公钥</source>
        <translation>the package carries no key to check it with</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="154"/>
        <source>本机没有安装 gpgv</source>
        <translation>gpgv is not installed on this computer</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="158"/>
        <source>无法创建临时文件夹：%1</source>
        <translation>no temporary folder can be made: %1</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="163"/>
        <location filename="../../src/base/packagesignature.cpp" line="168"/>
        <location filename="../../src/base/packagesignature.cpp" line="179"/>
        <source>无法写入 %1</source>
        <translation>%1 cannot be written</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="173"/>
        <source>签名与软件包的内容不符，软件包可能在签名后被改动过</source>
        <translation>the signature does not match the package&apos;s contents; the package may have been changed after it was signed</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="177"/>
        <source>无法读取 %1</source>
        <translation>%1 cannot be read</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="195"/>
        <source>软件包附带的公钥不是签名所用的密钥</source>
        <translation>the key the package carries is not the key it was signed with</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="196"/>
        <source>签名所用的密钥不在用于核对的密钥中</source>
        <translation>the signing key is not among the keys to check with</translation>
    </message>
    <message>
        <location filename="../../src/base/packagesignature.cpp" line="198"/>
        <source>签名无法读取：%1</source>
        <translation>the signature cannot be read: %1</translation>
    </message>
</context>
<context>
    <name>Page</name>
    <message>
        <location filename="../../src/wizard/page.cpp" line="92"/>
        <source>上一步</source>
        <translation>Previous</translation>
    </message>
</context>
<context>
    <name>ProgramEdit</name>
    <message>
        <location filename="../../src/install/programedit.cpp" line="179"/>
        <source>软件名称不能为空。</source>
        <translation>The name cannot be empty.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="186"/>
        <source>没有名为“%1”的软件类别。</source>
        <translation>There is no category named “%1”.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="193"/>
        <source>“%1”不是环境变量的名称：名称只能由字母、数字和下划线组成。</source>
        <translation>“%1” is not the name of an environment variable: a name has only letters, digits and underscores.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="209"/>
        <source>请选择一个图标文件，或输入图标主题中的图标名称。</source>
        <translation>Choose an icon file, or type the name of an icon of the icon theme.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="215"/>
        <source>无法读取图标文件 %1。</source>
        <translation>Cannot read the icon file %1.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="220"/>
        <source>图标文件 %1 不是 PNG 或 SVG 图片。</source>
        <translation>The icon file %1 is no PNG or SVG picture.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="232"/>
        <source>“%1”已被卸载。</source>
        <translation>“%1” has been uninstalled.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="239"/>
        <source>无法读取快捷方式 %1：%2。</source>
        <translation>Cannot read the launcher entry %1: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="244"/>
        <source>快捷方式 %1 太大，无法编辑。</source>
        <translation>The launcher entry %1 is too large to edit.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="250"/>
        <source>快捷方式 %1 已不再启动“%2”，请重新打开程序列表。</source>
        <translation>The launcher entry %1 no longer starts “%2”; please open the list of programs again.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="263"/>
        <source>“%1”没有安装记录（它是由旧版本安装的），因此无法编辑。重新安装后即可编辑。</source>
        <translation>“%1” has no install record (an older version installed it), so it cannot be edited. Once it is installed again it can be.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="268"/>
        <source>无法读取安装记录 %1。</source>
        <translation>Cannot read the install record %1.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="282"/>
        <source>软件名称“%1”不能用作快捷方式的文件名，请换一个名称。</source>
        <translation>The name “%1” cannot be used as the file name of a launcher entry; please choose another name.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="289"/>
        <source>已经有名为“%1”的程序，请换一个名称。</source>
        <translation>There is a program named “%1” already; please choose another name.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="319"/>
        <source>无法保存图标 %1：%2。</source>
        <translation>The icon %1 cannot be saved: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="381"/>
        <source>无法写入安装记录 %1：%2。</source>
        <translation>The install record %1 cannot be written: %2.</translation>
    </message>
    <message>
        <location filename="../../src/install/programedit.cpp" line="395"/>
        <source>无法写入快捷方式 %1：%2。</source>
        <translation>The launcher entry %1 cannot be written: %2.</translation>
    </message>
</context>
<context>
    <name>ProgramRollback</name>
    <message>
        <location filename="../../src/update/programrollback.cpp" line="23"/>
        <source>“%1”没有保留上一版本。</source>
        <translation>“%1” has no previous version kept.</translation>
    </message>
    <message>
        <location filename="../../src/update/programrollback.cpp" line="37"/>
        <source>保留的上一版本无法读取：%1</source>
        <translation>The kept previous version cannot be read: %1</translation>
    </message>
    <message>
        <location filename="../../src/update/programrollback.cpp" line="48"/>
        <source>无法回退到上一版本：%1</source>
        <translation>Cannot go back to the previous version: %1</translation>
    </message>
</context>
<context>
    <name>ProgramStart</name>
    <message>
        <location filename="../../src/wizard/programstart.cpp" line="69"/>
        <source>找不到 %1。</source>
        <translation>%1 was not found.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/programstart.cpp" line="71"/>
        <source>%1 没有启动。</source>
        <translation>%1 did not start.</translation>
    </message>
</context>
<context>
    <name>ProgramUpdate</name>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="203"/>
        <source>无法检查更新：%1</source>
        <translation>Cannot check for updates: %1</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="227"/>
        <source>无法创建文件夹 %1。</source>
        <translation>The folder %1 cannot be created.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="458"/>
        <source>新版本要经不加密的 http 下载（%1），途中可能被人替换，因此不更新；确需如此，请加上 --allow-http。</source>
        <translation>The new version would come over plain http (%1), where anyone on the way could replace it, so it is not updated; if that is really meant, add --allow-http.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="261"/>
        <source>无法下载新版本：%1</source>
        <translation>Cannot download the new version: %1</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="347"/>
        <source>下载的新版本不是 AppImage 软件包：%1</source>
        <translation>The downloaded new version is not an AppImage package: %1</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="353"/>
        <source>新版本的签名无效：%1</source>
        <translation>The new version&apos;s signature is invalid: %1</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="358"/>
        <source>已安装的版本有签名，新版本的签名却无法核对（%1），因此不更新。</source>
        <translation>The installed version is signed, but the new version&apos;s signature cannot be checked (%1), so it is not updated.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="360"/>
        <source>已安装的版本有签名，新版本却没有，因此不更新。</source>
        <translation>The installed version is signed and the new one is not, so it is not installed.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="482"/>
        <source>新版本 %1 比已安装的版本 %2 旧。</source>
        <translation>The new version %1 is older than the installed version %2.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="532"/>
        <source>新版本把更新地址从 https 改成了不加密的 http（%1），因此不更新。</source>
        <translation>The new version moves its update address from https to unencrypted http (%1), so it is not installed.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="291"/>
        <location filename="../../src/update/programupdate.cpp" line="410"/>
        <source>无法安装新版本：%1</source>
        <translation>Cannot install the new version: %1</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="480"/>
        <source>新版本没有版本号，无法确认它比已安装的版本 %1 新。</source>
        <translation>The new version has no version number, so nothing shows it is newer than the installed version %1.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="481"/>
        <source>新版本的“%1”不是版本号，无法确认它比已安装的版本 %2 新。</source>
        <translation>The new version&apos;s “%1” is no version number, so nothing shows it is newer than the installed version %2.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="568"/>
        <source>新版本是另一个程序“%1”：名称、更新信息和签名密钥都与已安装的“%2”不同。</source>
        <translation>The new version is another program, “%1”: its name, update information and signing key all differ from those of the installed “%2”.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="367"/>
        <source>新版本的签名密钥 %1 不是已安装版本的密钥 %2，新版本也没有同时由原来的密钥签名。</source>
        <translation>The new version is signed with the key %1, not with the installed version&apos;s key %2, and the old key did not sign it as well.</translation>
    </message>
    <message>
        <location filename="../../src/update/programupdate.cpp" line="465"/>
        <source>发布者替换了已发布的文件：“%1”仍是版本 %2，文件名也没有变，内容却与已安装的不同。可能是发布者重新打包，也可能是有人换掉了它。</source>
        <translation>The publisher replaced the published file: “%1” is still version %2 under the same file name, yet its content differs from the installed one. The publisher may have rebuilt it, or someone may have swapped it.</translation>
    </message>
</context>
<context>
    <name>RegFileTypePage</name>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="13"/>
        <source>注册文件类型</source>
        <translation>File types</translation>
    </message>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="13"/>
        <source>勾选要由本程序打开的文件类型，未勾选的不注册。</source>
        <translation>Only the file types you tick are registered for this program.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="22"/>
        <source>该软件包没有可注册的文件类型。</source>
        <translation>This package brings no file types to register.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="61"/>
        <source>已勾选：%1</source>
        <translation>Ticked: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="61"/>
        <source>未勾选：%1</source>
        <translation>Not ticked: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="29"/>
        <source>安装</source>
        <translation>Install</translation>
    </message>
    <message>
        <location filename="../../src/wizard/regfiletypepage.cpp" line="41"/>
        <source>文件类型</source>
        <translation>File types</translation>
    </message>
</context>
<context>
    <name>SetBaseInfoPage</name>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="18"/>
        <source>设置基本信息</source>
        <translation>Basic information</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="18"/>
        <source>请输入程序的名称并选择其所属类别。</source>
        <translation>Enter the program&apos;s name and choose its category.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="24"/>
        <source>软件名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="25"/>
        <source>软件类别：</source>
        <translation>Category:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="26"/>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="47"/>
        <source>也作为终端命令使用，命令名称：</source>
        <translation>Also use it as a terminal command, named:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="51"/>
        <source>命令名称</source>
        <translation>Command name</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="105"/>
        <source>请输入命令名称。</source>
        <translation>Please enter a command name.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="115"/>
        <source>命令将放在 %1，它还不在 PATH 中：重新登录后系统通常会加入它。</source>
        <translation>The command goes into %1, which is not on PATH yet: the system usually adds it when you log in again.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/setbaseinfopage.cpp" line="117"/>
        <source>命令将放在 %1。</source>
        <translation>The command goes to %1.</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="17"/>
        <source>网络应用</source>
        <translation>Internet</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="18"/>
        <source>社交沟通</source>
        <translation>Chat</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="19"/>
        <source>音乐欣赏</source>
        <translation>Music</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="20"/>
        <source>视频播放</source>
        <translation>Video</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="21"/>
        <source>图形图像</source>
        <translation>Graphics</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="22"/>
        <source>游戏娱乐</source>
        <translation>Games</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="23"/>
        <source>办公学习</source>
        <translation>Office</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="24"/>
        <source>阅读翻译</source>
        <translation>Reading and translation</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="25"/>
        <source>编程开发</source>
        <translation>Development</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="26"/>
        <source>系统管理</source>
        <translation>System</translation>
    </message>
    <message>
        <location filename="../../src/base/launchercategories.cpp" line="27"/>
        <source>其他应用</source>
        <translation>Other</translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="131"/>
        <source>AppImage 安装向导</source>
        <translation>Orvexa</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="89"/>
        <source>开发者模式未打开</source>
        <translation>Developer mode is off</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="90"/>
        <source>检测到您当前并未打开开发者模式，由于UOS的安全机制影响，系统不允许运行未经签名的软件，因此，您将不能正常使用大部分AppImage格式的软件，这也将导致我们的安装失效。如果您需要打开开发者模式，可以通过控制中心-&gt;通用-&gt;开发者模式中打开。</source>
        <translation>Developer mode is not turned on. UOS does not let unsigned programs run without it, so most AppImage packages will not work and installing them is of no use. You can turn developer mode on in Control Center -&gt; General -&gt; Developer Mode.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="99"/>
        <source>无法启动</source>
        <translation>Cannot start</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="106"/>
        <source>无法安装软件</source>
        <translation>Programs cannot be installed</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="115"/>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="139"/>
        <source>关于%1</source>
        <translation>About %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="142"/>
        <source>版本：%1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="143"/>
        <source>把下载的 AppImage 软件包安装到启动器中：选择它的图标、名称和类别，查看它打开的文件类型，然后安装。装好的程序可以在这里更新和卸载。</source>
        <translation>Installs a downloaded AppImage package into the launcher: choose its icon, name and category, review the file types it opens, then install. Installed programs are updated and uninstalled here too.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/startup.cpp" line="170"/>
        <source>Orvexa 是自由软件，以 GNU 通用公共许可证第 3 版或（由你选择）任何更高版本（GPL-3.0-or-later）发布。</source>
        <translation>Orvexa is free software, released under the GNU General Public License, version 3 or (at your option) any later version (GPL-3.0-or-later).</translation>
    </message>
</context>
<context>
    <name>StepList</name>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="54"/>
        <source>已完成，按下可返回此步骤</source>
        <translation>Done; press to go back to this step</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="16"/>
        <source>打开软件包</source>
        <translation>Open package</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="16"/>
        <source>选择图标文件</source>
        <translation>Choose icon</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="16"/>
        <source>设置基本信息</source>
        <translation>Basic information</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="16"/>
        <source>注册文件类型</source>
        <translation>File types</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="16"/>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="59"/>
        <source>当前步骤</source>
        <translation>Current step</translation>
    </message>
    <message>
        <location filename="../../src/wizard/steplist.cpp" line="117"/>
        <source>当前步骤，失败</source>
        <translation>Current step, failed</translation>
    </message>
</context>
<context>
    <name>Transaction</name>
    <message>
        <location filename="../../src/datahome/transaction.cpp" line="155"/>
        <source>无法写入 %1：%2。</source>
        <translation>%1 cannot be written: %2.</translation>
    </message>
</context>
<context>
    <name>Uninstallation</name>
    <message>
        <location filename="../../src/install/uninstallation.cpp" line="154"/>
        <location filename="../../src/install/uninstallation.cpp" line="187"/>
        <source>无法删除其中的全部文件</source>
        <translation>not everything in it could be removed</translation>
    </message>
    <message>
        <location filename="../../src/install/uninstallation.cpp" line="138"/>
        <source>无法读取安装记录 %1：它列出的文件类型说明可能仍留在 %2</source>
        <translation>the install record %1 cannot be read: the file-type descriptions it listed may still be in %2</translation>
    </message>
    <message>
        <location filename="../../src/install/uninstallation.cpp" line="39"/>
        <source>“%1”仍在使用这个主目录：%2</source>
        <translation>“%1” still uses this home folder: %2</translation>
    </message>
</context>
<context>
    <name>UpdateChecker</name>
    <message>
        <location filename="../../src/update/updatechecker.cpp" line="352"/>
        <source>稍后</source>
        <translation>later</translation>
    </message>
    <message>
        <location filename="../../src/update/updatechecker.cpp" line="354"/>
        <source>发布服务的请求次数已用完（每小时 %1 次），将在 %2 恢复。在设置 %3 中填入 GitHub 令牌可以提高限额。</source>
        <translation>The release service allows no more requests now (%1 an hour); it does again at %2. A GitHub token in the setting %3 raises the limit.</translation>
    </message>
    <message>
        <location filename="../../src/update/updatechecker.cpp" line="374"/>
        <source>发布列表经 https 取得，却要从不加密的 http 下载新版本（%1）。</source>
        <translation>The release listing came over https, but the new version would come over plain http (%1).</translation>
    </message>
    <message>
        <location filename="../../src/update/updatechecker.cpp" line="385"/>
        <source>发布列表经 https 取得，却要从不加密的 http 下载控制文件（%1）。</source>
        <translation>The release list came over https but sends the control file over unencrypted http (%1).</translation>
    </message>
    <message>
        <location filename="../../src/update/updatechecker.cpp" line="458"/>
        <location filename="../../src/update/updatechecker.cpp" line="491"/>
        <source>无法读取已安装的软件包。</source>
        <translation>Cannot read the installed package.</translation>
    </message>
    <message>
        <location filename="../../src/update/updatechecker.cpp" line="372"/>
        <location filename="../../src/update/updatechecker.cpp" line="381"/>
        <source>发布中没有与“%1”相符的文件。</source>
        <translation>The release lists no file matching “%1”.</translation>
    </message>
</context>
<context>
    <name>UpdateInfo</name>
    <message>
        <location filename="../../src/base/updateinfo.cpp" line="45"/>
        <source>gh-releases:所有者/仓库[/标签]/文件名模式</source>
        <translation>gh-releases:OWNER/REPO[/TAG]/FILE-PATTERN</translation>
    </message>
    <message>
        <location filename="../../src/base/updateinfo.cpp" line="55"/>
        <source>%1:以 http 或 https 开头的地址</source>
        <translation>%1:AN-HTTP-OR-HTTPS-ADDRESS</translation>
    </message>
    <message>
        <location filename="../../src/base/updateinfo.cpp" line="60"/>
        <source>gh-releases:所有者/仓库[/标签]/文件名模式、zsync:控制文件地址 或 url:软件包地址</source>
        <translation>gh-releases:OWNER/REPO[/TAG]/FILE-PATTERN, zsync:CONTROL-FILE-ADDRESS or url:PACKAGE-ADDRESS</translation>
    </message>
</context>
<context>
    <name>UpdateNetwork</name>
    <message>
        <location filename="../../src/update/updatenetwork.cpp" line="97"/>
        <source>服务器响应太慢：%1 秒内没有完成。</source>
        <translation>The server is too slow: not done within %1 seconds.</translation>
    </message>
    <message>
        <location filename="../../src/update/updatenetwork.cpp" line="99"/>
        <source>服务器响应太慢：%1 秒内收到的数据不足 %2 字节。</source>
        <translation>The server is too slow: fewer than %2 bytes arrived in %1 seconds.</translation>
    </message>
    <message>
        <location filename="../../src/update/updatenetwork.cpp" line="107"/>
        <source>%1：大于 %2 字节。</source>
        <translation>%1: larger than %2 bytes.</translation>
    </message>
    <message>
        <location filename="../../src/update/updatenetwork.cpp" line="119"/>
        <source>%1：服务器回答 HTTP %2。</source>
        <translation>%1: the server answered HTTP %2.</translation>
    </message>
</context>
<context>
    <name>UpdateRun</name>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="36"/>
        <source>全部更新</source>
        <translation>Update all</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="36"/>
        <source>更新“%1”</source>
        <translation>Updating “%1”</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="37"/>
        <location filename="../../src/wizard/updaterun.cpp" line="97"/>
        <source>正在检查新版本……</source>
        <translation>Looking for the new version…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="38"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="47"/>
        <source>正在取消……</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="91"/>
        <source>（%1/%2）%3：</source>
        <translation>(%1/%2) %3: </translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="102"/>
        <source>“%1”：%2</source>
        <translation>“%1”: %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="109"/>
        <source>已下载 %1 / %2</source>
        <translation>Downloaded %1 of %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="115"/>
        <source>正在下载新版本……</source>
        <translation>Downloading the new version…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="117"/>
        <source>正在安装新版本……</source>
        <translation>Installing the new version…</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="151"/>
        <source>新版本的变化：%1</source>
        <translation>What is new: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="158"/>
        <source>没有更新“%1”，已安装的版本保持原样。%2</source>
        <translation>“%1” was not updated; the installed version stays as it was. %2</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="162"/>
        <source>无法更新全部程序。%1</source>
        <translation>Could not update all programs. %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updaterun.cpp" line="162"/>
        <source>无法更新“%1”。%2</source>
        <translation>“%1” could not be updated. %2</translation>
    </message>
</context>
<context>
    <name>UpdateSchedule</name>
    <message>
        <location filename="../../src/update/updateschedule.cpp" line="142"/>
        <source>无法删除</source>
        <translation>cannot be removed</translation>
    </message>
</context>
<context>
    <name>UpdateSourceDialog</name>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="19"/>
        <source>“%1”的更新来源</source>
        <translation>Update Source of “%1”</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="26"/>
        <source>软件包自带的更新信息：%1</source>
        <translation>The package&apos;s own update information: %1</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="27"/>
        <source>软件包没有自带可用的更新信息。</source>
        <translation>The package names no usable update information of its own.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="35"/>
        <source>gh-releases:所有者/仓库[/标签]/文件名模式、zsync:控制文件地址 或 url:软件包地址；空着则取消。</source>
        <translation>gh-releases:OWNER/REPO[/TAG]/FILE-PATTERN, zsync:CONTROL-FILE-ADDRESS or url:PACKAGE-ADDRESS; empty takes it back.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="38"/>
        <source>优先于软件包自带的更新信息</source>
        <translation>Before the package&apos;s own update information</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="56"/>
        <source>来源：</source>
        <translation>Source:</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="66"/>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="67"/>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="83"/>
        <source>无法识别这个来源，应为 %1。</source>
        <translation>Cannot read this source; it should be %1.</translation>
    </message>
    <message>
        <location filename="../../src/wizard/updatesourcedialog.cpp" line="34"/>
        <source>例如 gh-releases:所有者/仓库/*.AppImage</source>
        <translation>for example gh-releases:OWNER/REPO/*.AppImage</translation>
    </message>
</context>
<context>
    <name>WholeDownload</name>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="62"/>
        <source>新版本有 %1，超过了更新的大小上限 %2（设置 updates/maxMiB）。</source>
        <translation>The new version has %1, more than the update size limit of %2 (setting updates/maxMiB).</translation>
    </message>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="68"/>
        <source>磁盘空间不足：新版本需要 %1，%2 只剩 %3。</source>
        <translation>Not enough disk space: the new version needs %1, and %2 has only %3 left.</translation>
    </message>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="119"/>
        <source>磁盘空间不足：已下载 %1，%2 只剩 %3，而须留出 %4（设置 updates/keepFreeMiB）。</source>
        <translation>Not enough disk space: %1 downloaded, %2 has only %3 left, and %4 must stay free (setting updates/keepFreeMiB).</translation>
    </message>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="101"/>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="112"/>
        <source>服务器发来的新版本比它宣称的 %1 字节更大。</source>
        <translation>The server sent a new version larger than the %1 bytes it announced.</translation>
    </message>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="153"/>
        <source>下载的新版本有 %1 字节，而不是 %2 字节。</source>
        <translation>The downloaded new version has %1 bytes, not %2.</translation>
    </message>
    <message>
        <location filename="../../src/update/wholedownload.cpp" line="156"/>
        <source>下载的新版本的 SHA-256 与发布列出的不符。</source>
        <translation>The downloaded new version&apos;s SHA-256 is not the one the release lists.</translation>
    </message>
</context>
<context>
    <name>ZsyncDownload</name>
    <message>
        <location filename="../../src/update/zsyncdownload.cpp" line="168"/>
        <source>控制文件经 https 取得，却要从不加密的 http 下载新版本（%1）。</source>
        <translation>The control file came over https but sends the new version over unencrypted http (%1).</translation>
    </message>
    <message>
        <location filename="../../src/update/zsyncdownload.cpp" line="175"/>
        <source>新版本有 %1，超过了更新的大小上限 %2（设置 updates/maxMiB）。</source>
        <translation>The new version has %1, more than the update size limit of %2 (setting updates/maxMiB).</translation>
    </message>
    <message>
        <location filename="../../src/update/zsyncdownload.cpp" line="181"/>
        <source>磁盘空间不足：新版本需要 %1，%2 只剩 %3。</source>
        <translation>Not enough disk space: the new version needs %1, and %2 has only %3 left.</translation>
    </message>
</context>
</TS>
