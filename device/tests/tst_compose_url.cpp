// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "device/device_request.h"

#include <QTest>
#include <string>
#include <vector>

using device::DeviceSettings;

// Pins down, character for character, the URL that device::composeUrl builds from an address, a
// port, a password and a parameter. Qt Test fills a table first, then runs the test once per row,
// so the rows carry the cases and the test body holds a single comparison. Expected URLs are
// written out in full instead of being assembled here, so a change in escaping, trimming or
// separators shows up as a failing row. The values travel through that table as std::string, which
// needs this metatype declaration.
Q_DECLARE_METATYPE(std::string)

class ComposeUrlTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the table by name: the test's own name plus _data. Renaming one without the
    // other breaks the pairing.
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
        // Strings that hold their own length let the NUL row carry all three bytes of its
        // password; a plain C string would end after the "a".
        std::string address, port, password, param, url;
    };
    // Only the password is escaped, and a % in it always is, even where it already looks like an
    // escape: 50%off%23% becomes 50%25off%2523%25. Address, port and param appear as given, blanks
    // included, and the & after the password stays when param is empty.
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
        {"nothing trimmed", " 127.0.0.2 ", " 6363", "pw", "Relay3=1 ",
         "http:// 127.0.0.2 : 6363/current_state.xml?pw=pw&Relay3=1 "},
        {"address, port and param neither validated nor encoded", "host/x?y#z", "port%20 #", "pw", "%41#+ ",
         "http://host/x?y#z:port%20 #/current_state.xml?pw=pw&%41#+ "},
        {"password with # escaped", "127.0.0.2", "6363", "a#b", "Relay7=1",
         "http://127.0.0.2:6363/current_state.xml?pw=a%23b&Relay7=1"},
        {"password with blanks escaped, not trimmed", "127.0.0.2", "6363", " a b ", "",
         "http://127.0.0.2:6363/current_state.xml?pw=%20a%20b%20&"},
        {"password with % escaped", "127.0.0.2", "6363", "50%off%23%", "",
         "http://127.0.0.2:6363/current_state.xml?pw=50%25off%2523%25&"},
        {"password with + escaped", "127.0.0.2", "6363", "a+b", "",
         "http://127.0.0.2:6363/current_state.xml?pw=a%2Bb&"},
        {"password with control characters and DEL escaped", "127.0.0.2", "6363", "\t\r\n\x01\x1F\x7F", "",
         "http://127.0.0.2:6363/current_state.xml?pw=%09%0D%0A%01%1F%7F&"},
        {"password with NUL escaped", "127.0.0.2", "6363", std::string("a\0b", 3), "",
         "http://127.0.0.2:6363/current_state.xml?pw=a%00b&"},
        {"password with & and = unchanged", "127.0.0.2", "6363", "a&b=c&Relay1=1", "Relay7=1",
         "http://127.0.0.2:6363/current_state.xml?pw=a&b=c&Relay1=1&Relay7=1"},
        {"password with the rest of ASCII unchanged", "127.0.0.2", "6363",
         "!\"$'()*,-./09:;<=>@AZ[\\]^_`az{|}~", "",
         "http://127.0.0.2:6363/current_state.xml?pw=!\"$'()*,-./09:;<=>@AZ[\\]^_`az{|}~&"},
        {"password with ? escaped", "127.0.0.2", "6363", "a?b", "",
         "http://127.0.0.2:6363/current_state.xml?pw=a%3Fb&"},
        {"password with UTF-8 and other high bytes unchanged", "127.0.0.2", "6363",
         "K\xC3\xBC"
         "che\xE2\x82\xAC\x80\xFF",
         "",
         "http://127.0.0.2:6363/current_state.xml?pw=K\xC3\xBC"
         "che\xE2\x82\xAC\x80\xFF&"},
    };
    for (const auto& row : rows) {
        // Values go in by position, in the order the columns were added. All five share one type,
        // so Qt cannot notice two swapped ones.
        QTest::newRow(row.tag) << row.address << row.port << row.password << row.param << row.url;
    }
}

void ComposeUrlTest::composesExactly() {
    // The name and type fetched must match a column added in the data function.
    QFETCH(std::string, address);
    QFETCH(std::string, port);
    QFETCH(std::string, password);
    QFETCH(std::string, param);
    QFETCH(std::string, url);

    // Both sides become QString so that a mismatch prints the two URLs.
    QCOMPARE(QString::fromStdString(device::composeUrl(DeviceSettings{address, port, password}, param)),
             QString::fromStdString(url));
}

QTEST_GUILESS_MAIN(ComposeUrlTest)
#include "tst_compose_url.moc"
