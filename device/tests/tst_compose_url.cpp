// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/device_request.h"

#include <QTest>
#include <string>
#include <vector>

using device::DeviceSettings;

Q_DECLARE_METATYPE(std::string)

class ComposeUrlTest : public QObject {
    Q_OBJECT

private slots:
    void composesExactly_data();
    void composesExactly();
};

void ComposeUrlTest::composesExactly_data() {
    QTest::addColumn<std::string>("address");
    QTest::addColumn<std::string>("port");
    QTest::addColumn<std::string>("password");
    QTest::addColumn<std::string>("param");
    QTest::addColumn<std::string>("url");

    struct Row {
        const char* tag;
        std::string address, port, password, param, url;
    };
    const std::vector<Row> rows{
        {"state query keeps the trailing &", "127.0.0.4", "6363", "relay", "",
         "http://127.0.0.4:6363/current_state.xml?pw=relay&"},
        {"switch on", "127.0.0.4", "6363", "relay", "Relay12=1",
         "http://127.0.0.4:6363/current_state.xml?pw=relay&Relay12=1"},
        {"switch off", "127.0.0.4", "6363", "relay", "Relay12=0",
         "http://127.0.0.4:6363/current_state.xml?pw=relay&Relay12=0"},
        {"all fields empty", "", "", "", "", "http://:/current_state.xml?pw=&"},
        {"empty address", "", "6363", "relay", "", "http://:6363/current_state.xml?pw=relay&"},
        {"empty port", "127.0.0.2", "", "relay", "Relay1=1",
         "http://127.0.0.2:/current_state.xml?pw=relay&Relay1=1"},
        {"empty password", "127.0.0.2", "80", "", "Relay16=0",
         "http://127.0.0.2:80/current_state.xml?pw=&Relay16=0"},
        {"password with & = # and blanks", "127.0.0.2", "6363", "a&b=c#d e ", "Relay7=1",
         "http://127.0.0.2:6363/current_state.xml?pw=a&b=c#d e &Relay7=1"},
        {"nothing trimmed", " 127.0.0.2 ", " 6363", "\tpw\t", "Relay3=1 ",
         "http:// 127.0.0.2 : 6363/current_state.xml?pw=\tpw\t&Relay3=1 "},
        {"nothing validated or encoded", "host/x?y", "port", "p%20w€", "%41",
         "http://host/x?y:port/current_state.xml?pw=p%20w€&%41"},
    };
    for (const auto& row : rows) {
        QTest::newRow(row.tag) << row.address << row.port << row.password << row.param << row.url;
    }
}

void ComposeUrlTest::composesExactly() {
    QFETCH(std::string, address);
    QFETCH(std::string, port);
    QFETCH(std::string, password);
    QFETCH(std::string, param);
    QFETCH(std::string, url);

    QCOMPARE(QString::fromStdString(device::composeUrl(DeviceSettings{address, port, password}, param)),
             QString::fromStdString(url));
}

QTEST_GUILESS_MAIN(ComposeUrlTest)
#include "tst_compose_url.moc"
