<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AddDeviceByEUIController</name>
    <message>
        <source>设备名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>例如:客厅空调</source>
        <translation>e.g. Living room</translation>
    </message>
    <message>
        <source>网关IP地址</source>
        <translation>Gateway IP address</translation>
    </message>
    <message>
        <source>例如:192.168.1.20</source>
        <translation>e.g. 192.168.1.20</translation>
    </message>
    <message>
        <source>网关端口</source>
        <translation>Gateway port</translation>
    </message>
    <message>
        <source>0–65535,例如:9094</source>
        <translation>0–65535, e.g. 9094</translation>
    </message>
    <message>
        <source>站号</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>两位十六进制数,例如:01</source>
        <translation>Two hex digits, e.g. 01</translation>
    </message>
    <message>
        <source>EUI</source>
        <translation>EUI</translation>
    </message>
    <message>
        <source>十六进制数,例如:0006F000A9730100</source>
        <translation>Hex digits, e.g. 0006F000A9730100</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定添加</source>
        <translation>Add unit</translation>
    </message>
</context>
<context>
    <name>ControlDeviceViewController</name>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>制冷</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>除湿</source>
        <translation>Dry</translation>
    </message>
    <message>
        <source>制热</source>
        <translation>Heat</translation>
    </message>
    <message>
        <source>送风</source>
        <translation>Fan</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>温度</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>风速</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>On</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CountDownTicker</name>
    <message>
        <source>%1s再次验证</source>
        <translation>Verify again in %1s</translation>
    </message>
</context>
<context>
    <name>DeviceListStorage</name>
    <message>
        <source>保存的设备列表无法读取,已移至 %1</source>
        <translation>The saved unit list could not be read; it was moved to %1</translation>
    </message>
    <message>
        <source>保存的设备列表无法读取: %1</source>
        <translation>The saved unit list could not be read: %1</translation>
    </message>
    <message>
        <source>设备列表未保存: %1</source>
        <translation>The unit list was not saved: %1</translation>
    </message>
</context>
<context>
    <name>DeviceTableViewCell</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>Factory</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FileLock</name>
    <message>
        <source>无法建立锁文件 %1</source>
        <translation>the lock file %1 could not be made</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>无法建立锁文件 %1: %2</source>
        <translation>the lock file %1 could not be made: %2</translation>
    </message>
    <message>
        <source>另一个程序正在写入 %1,%2 秒后仍未写完</source>
        <translation>another program is writing %1 and was not done after %2 s</translation>
    </message>
</context>
<context>
    <name>HTTPClient</name>
    <message>
        <source>Request failed: unacceptable content-type: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Request failed: %1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OfflineAlert</name>
    <message>
        <source>你的网络出现问题,请检查网络!</source>
        <translation>There is a problem with your network. Please check it!</translation>
    </message>
    <message>
        <source>我知道了</source>
        <translation>Got it</translation>
    </message>
</context>
<context>
    <name>ReplyDecoder</name>
    <message>
        <source>设定的温度:%1</source>
        <translation>Set temperature: %1</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>中风速</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>低风速</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>高风速</source>
        <translation>High</translation>
    </message>
</context>
<context>
    <name>HistoryStore</name>
    <message>
        <source>缺少Qt的SQLite驱动(libqt6sql6-sqlite)</source>
        <translation>Qt's SQLite driver is missing (libqt6sql6-sqlite)</translation>
    </message>
    <message>
        <source>历史记录文件 %1 已损坏,且无法移走</source>
        <translation>The history file %1 is damaged and could not be moved aside</translation>
    </message>
    <message>
        <source>历史记录文件已损坏,已移至 %1</source>
        <translation>The history file was damaged; it was moved to %1</translation>
    </message>
    <message>
        <source>历史记录文件 %1 已损坏,但另一个程序正打开着它;本次运行不记录历史</source>
        <translation>The history file %1 is damaged, but another program has it open; no history is kept in this run</translation>
    </message>
    <message>
        <source>无法打开历史记录文件 %1: %2</source>
        <translation>Cannot open the history file %1: %2</translation>
    </message>
    <message>
        <source>历史记录文件 %1 未通过完整性检查</source>
        <translation>The history file %1 failed its integrity check</translation>
    </message>
    <message>
        <source>历史记录文件 %1 来自更新的版本</source>
        <translation>The history file %1 comes from a newer version</translation>
    </message>
    <message>
        <source>无法写入历史记录 %1: %2</source>
        <translation>Cannot write the history %1: %2</translation>
    </message>
    <message>
        <source>无法读取历史记录 %1: %2</source>
        <translation>Cannot read the history %1: %2</translation>
    </message>
</context>
<context>
    <name>SettingText</name>
    <message>
        <source>电源</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>风速</source>
        <translation>Fan speed</translation>
    </message>
    <message>
        <source>设定温度</source>
        <translation>Set temperature</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>On</translation>
    </message>
</context>
<context>
    <name>UserDefaults</name>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>磁盘空间或系统资源不足</source>
        <translation>not enough disk space or system resources</translation>
    </message>
    <message>
        <source>读取失败</source>
        <translation>read failed</translation>
    </message>
    <message>
        <source>写入失败</source>
        <translation>write failed</translation>
    </message>
    <message>
        <source>无法替换原有文件</source>
        <translation>the old file could not be replaced</translation>
    </message>
    <message>
        <source>无法打开文件</source>
        <translation>the file could not be opened</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>无法读取保存的数据: %1 (%2)</source>
        <translation>The saved data cannot be read: %1 (%2)</translation>
    </message>
    <message>
        <source>保存的数据已损坏,已移至 %1</source>
        <translation>The saved data was damaged; it was moved to %1</translation>
    </message>
    <message>
        <source>保存的数据已损坏: %1</source>
        <translation>The saved data is damaged: %1</translation>
    </message>
    <message>
        <source>保存失败: %1 (%2)</source>
        <translation>Saving failed: %1 (%2)</translation>
    </message>
    <message>
        <source>原有文件无法读取或移走,未作改动</source>
        <translation>the existing file could not be read or moved aside, so it was left as it is</translation>
    </message>
    <message>
        <source>只读打开,不写入</source>
        <translation>opened for reading only, nothing written</translation>
    </message>
    <message>
        <source>无法创建文件夹</source>
        <translation>the folder could not be created</translation>
    </message>
    <message>
        <source>无法移走损坏的文件 %1</source>
        <translation>The damaged file %1 could not be moved aside</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>分体空调控制</source>
        <translation>Split AC Control</translation>
    </message>
</context>
<context>
    <name>splitac::app::AppDelegate</name>
    <message>
        <source>分体空调控制</source>
        <translation>Split AC Control</translation>
    </message>
    <message>
        <source>历史记录已重新开始</source>
        <translation>History started afresh</translation>
    </message>
    <message>
        <source>历史记录不可用</source>
        <translation>History not available</translation>
    </message>
</context>
<context>
    <name>splitac::control::ControlDeviceViewController</name>
    <message>
        <source>定时</source>
        <translation>Schedules</translation>
    </message>
    <message>
        <source>连接服务器失败</source>
        <translation>Could not connect to the gateway</translation>
    </message>
    <message>
        <source>设备离线</source>
        <translation>Unit offline</translation>
    </message>
    <message>
        <source>socket已经连接</source>
        <translation>Already connected</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>连接服务器失败:%1</source>
        <translation>Could not connect to the gateway: %1</translation>
    </message>
    <message>
        <source>设备端口%1不在1到65535之间,请删除后重新添加</source>
        <translation>Port %1 is not between 1 and 65535; delete the unit and add it again</translation>
    </message>
    <message>
        <source>无法连接设备</source>
        <translation>Cannot reach the unit</translation>
    </message>
    <message>
        <source>指令未发送</source>
        <translation>Command not sent</translation>
    </message>
    <message>
        <source>校验服务应答无效</source>
        <translation>The checksum service gave no valid answer</translation>
    </message>
    <message>
        <source>校验服务无法连接</source>
        <translation>The checksum service cannot be reached</translation>
    </message>
    <message>
        <source>%1,%2</source>
        <translation>%1; %2</translation>
    </message>
    <message>
        <source>将在%1秒内重试</source>
        <translation>it will be tried again for %1 s</translation>
    </message>
    <message>
        <source>指令未生效</source>
        <translation>Command not carried out</translation>
    </message>
    <message>
        <source>设备保持 %1</source>
        <translation>the unit keeps %1</translation>
    </message>
    <message>
        <source>设备未应答</source>
        <translation>the unit did not answer</translation>
    </message>
    <message>
        <source>%1 %2,%3</source>
        <translation>%1 %2: %3</translation>
    </message>
    <message>
        <source>设备拒绝了该指令</source>
        <translation>The unit refused the command</translation>
    </message>
    <message>
        <source>设备站号不合法,无法发送指令</source>
        <translation>The unit's station is not valid; no command can be sent</translation>
    </message>
    <message>
        <source>设备EUI不合法,无法发送指令</source>
        <translation>The unit's EUI is not valid; no command can be sent</translation>
    </message>
    <message>
        <source>设备控制</source>
        <translation>Unit control</translation>
    </message>
    <message>
        <source>待机</source>
        <translation>Standby</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>好的,我知道了</source>
        <translation>OK, got it</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Unit information</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>自动模式</source>
        <translation>Auto mode</translation>
    </message>
    <message>
        <source>制冷模式</source>
        <translation>Cooling mode</translation>
    </message>
    <message>
        <source>除湿模式</source>
        <translation>Drying mode</translation>
    </message>
    <message>
        <source>制热模式</source>
        <translation>Heating mode</translation>
    </message>
    <message>
        <source>送风模式</source>
        <translation>Fan-only mode</translation>
    </message>
    <message>
        <source>切换到下一个模式</source>
        <translation>Next mode</translation>
    </message>
    <message>
        <source>切换风速</source>
        <translation>Change the fan speed</translation>
    </message>
    <message>
        <source>设定温度</source>
        <translation>Set temperature</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>发送所选温度</source>
        <translation>Send the chosen temperature</translation>
    </message>
    <message>
        <source>关闭温度选择</source>
        <translation>Close the temperature picker</translation>
    </message>
    <message>
        <source>风扇</source>
        <translation>Fan</translation>
    </message>
</context>
<context>
    <name>splitac::control::HistoryChartView</name>
    <message>
        <source>最近24小时</source>
        <translation>Last 24 hours</translation>
    </message>
    <message>
        <source>出风温度</source>
        <translation>Outlet air</translation>
    </message>
    <message>
        <source>回风温度</source>
        <translation>Return air</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>Power on</translation>
    </message>
    <message>
        <source>设置变化</source>
        <translation>Settings changed</translation>
    </message>
    <message>
        <source>最近24小时没有历史记录</source>
        <translation>No history in the last 24 hours</translation>
    </message>
    <message>
        <source>历史记录不可用</source>
        <translation>History not available</translation>
    </message>
</context>
<context>
    <name>splitac::control::InfoViewController</name>
    <message>
        <source>设备信息</source>
        <translation>Unit information</translation>
    </message>
    <message>
        <source>设置温度</source>
        <translation>Set temperature</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>开机状态</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关机状态</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>电流</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>出风温度</source>
        <translation>Outlet air</translation>
    </message>
    <message>
        <source>回风温度</source>
        <translation>Return air</translation>
    </message>
</context>
<context>
    <name>splitac::registry::AddDeviceByEUIController</name>
    <message>
        <source>添加设备</source>
        <translation>Add unit</translation>
    </message>
    <message>
        <source>编辑设备</source>
        <translation>Edit unit</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>输入的端口号不合法</source>
        <translation>The port is not valid</translation>
    </message>
    <message>
        <source>输入的ip地址不合法</source>
        <translation>The IP address is not valid</translation>
    </message>
    <message>
        <source>输入的站号不合法</source>
        <translation>The station is not valid</translation>
    </message>
    <message>
        <source>输入的EUI不合法</source>
        <translation>The EUI is not valid</translation>
    </message>
</context>
<context>
    <name>splitac::registry::EquipmentViewController</name>
    <message>
        <source>定时</source>
        <translation>Schedules</translation>
    </message>
    <message>
        <source>分体空调控制</source>
        <translation>Split AC Control</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Saving failed</translation>
    </message>
    <message>
        <source>好的,我知道了</source>
        <translation>OK, got it</translation>
    </message>
    <message>
        <source>设备太多,删除多余设备</source>
        <translation>Too many units. Delete one first.</translation>
    </message>
    <message>
        <source>删除设备</source>
        <translation>Delete unit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>设备操作</source>
        <translation>Unit actions</translation>
    </message>
    <message>
        <source>该设备已不在列表中,修改未保存</source>
        <translation>The unit is no longer in the list; the change was not saved</translation>
    </message>
    <message>
        <source>添加设备</source>
        <translation>Add unit</translation>
    </message>
</context>
<context>
    <name>splitac::registry::DeviceStateSummary</name>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>制热</source>
        <translation>Heat</translation>
    </message>
    <message>
        <source>除湿</source>
        <translation>Dry</translation>
    </message>
    <message>
        <source>制冷</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>送风</source>
        <translation>Fan</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>On</translation>
    </message>
</context>
<context>
    <name>splitac::app::TarnNavigationController</name>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
</context>
<context>
    <name>ScheduleWords</name>
    <message>
        <source>一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>星期日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>周一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>周二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>周三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>周四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>周五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>周六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>周日</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>Every day</translation>
    </message>
    <message>
        <source>工作日</source>
        <translation>Weekdays</translation>
    </message>
    <message>
        <source>周末</source>
        <translation>Weekends</translation>
    </message>
    <message>
        <source>开机</source>
        <translation>On</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>制冷</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>除湿</source>
        <translation>Dry</translation>
    </message>
    <message>
        <source>制热</source>
        <translation>Heat</translation>
    </message>
    <message>
        <source>送风</source>
        <translation>Fan</translation>
    </message>
    <message>
        <source>自动风速</source>
        <translation>Auto fan</translation>
    </message>
    <message>
        <source>低风速</source>
        <translation>Low fan</translation>
    </message>
    <message>
        <source>中风速</source>
        <translation>Medium fan</translation>
    </message>
    <message>
        <source>高风速</source>
        <translation>High fan</translation>
    </message>
    <message>
        <source>执行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>已执行</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>设备保持其他值</source>
        <translation>Unit kept another value</translation>
    </message>
    <message>
        <source>无法连接</source>
        <translation>Unreachable</translation>
    </message>
    <message>
        <source>被拒绝</source>
        <translation>Refused</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>请至少选择一天</source>
        <translation>Choose at least one day</translation>
    </message>
    <message>
        <source>请至少选择一项设置</source>
        <translation>Choose at least one setting</translation>
    </message>
    <message>
        <source>设定温度应在%1至%2度之间</source>
        <translation>The set temperature must be from %1 to %2 degrees</translation>
    </message>
    <message>
        <source>模式不正确</source>
        <translation>The mode is not valid</translation>
    </message>
    <message>
        <source>风速不正确</source>
        <translation>The fan speed is not valid</translation>
    </message>
    <message>
        <source>时间不正确</source>
        <translation>The time is not valid</translation>
    </message>
    <message>
        <source>定时需要 splitac-agent 运行:systemctl --user enable --now splitac-agent</source>
        <translation>Schedules need splitac-agent running: systemctl --user enable --now splitac-agent</translation>
    </message>
</context>
<context>
    <name>ScheduleRows</name>
    <message>
        <source>已停用</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>下次 %1</source>
        <translation>Next %1</translation>
    </message>
    <message>
        <source>上次 %1 %2</source>
        <translation>Last %1 %2</translation>
    </message>
    <message>
        <source>尚未执行</source>
        <translation>Not run yet</translation>
    </message>
</context>
<context>
    <name>UnitSchedules</name>
    <message>
        <source>该定时已不存在</source>
        <translation>This schedule entry no longer exists</translation>
    </message>
</context>
<context>
    <name>ScheduleEntryCell</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>splitac::schedule::ui::ScheduleEntryCell</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>已启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>启用 %1</source>
        <translation>Enabled %1</translation>
    </message>
    <message>
        <source>点按停用</source>
        <translation>Tap to disable</translation>
    </message>
    <message>
        <source>点按启用</source>
        <translation>Tap to enable</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>Delete %1</translation>
    </message>
</context>
<context>
    <name>ScheduleFormController</name>
    <message>
        <source>重复</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>开关机</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>设定温度</source>
        <translation>Set temperature</translation>
    </message>
    <message>
        <source>风速</source>
        <translation>Fan speed</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>splitac::schedule::ui::ScheduleFormController</name>
    <message>
        <source>不改变</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>编辑定时</source>
        <translation>Edit schedule</translation>
    </message>
    <message>
        <source>添加定时</source>
        <translation>Add schedule</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Not saved</translation>
    </message>
</context>
<context>
    <name>splitac::schedule::ui::ScheduleViewController</name>
    <message>
        <source>定时</source>
        <translation>Schedules</translation>
    </message>
    <message>
        <source>添加定时</source>
        <translation>Add schedule</translation>
    </message>
    <message>
        <source>还没有定时,点右上角的 + 添加</source>
        <translation>No schedules yet; add one with + at the top right</translation>
    </message>
    <message>
        <source>定时文件无法读取</source>
        <translation>The schedules file cannot be read</translation>
    </message>
    <message>
        <source>删除定时</source>
        <translation>Delete schedule</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存失败</source>
        <translation>Not saved</translation>
    </message>
</context>
</TS>
