/*
 * Checks the JSON writer in two ways: text goes through it and back through Qt's parser, which
 * must return the same string, and one small object is compared character by character. The second
 * way also fixes the order of members and the absence of spaces, which a parser would not notice.
 */
#include "cli/json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject Parse(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

TEST(CliJson, EveryTextParsesBackAsItWas) {
    // The explicit length 12 keeps the nul and what follows; a plain literal would end at "nul ".
    const std::string texts[] = {
        "plain",
        "quote \" and backslash \\",
        "two\nlines\tand\rreturn",
        std::string("nul \0 inside", 12),
        "bell \x07 and delete \x7f",
        "Контроллер \"QOR\" подключен",
        "€ and 😀",
    };
    for (const std::string& text : texts) {
        const QJsonObject object = Parse(JsonObject().Add("text", text).Text());
        EXPECT_EQ(object.value("text").toString().toStdString(), text);
    }
}

TEST(CliJson, BytesThatAreNotUtf8StandAsReplacementCharacters) {
    // In turn: an impossible byte, a lone lead byte, an overlong form, an encoded surrogate, and a
    // three-byte character cut short.
    const std::string broken[] = {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "a\xe2\x82"};
    for (const std::string& text : broken) {
        const QJsonObject object = Parse(JsonObject().Add("path", text).Text());
        EXPECT_TRUE(object.value("path").toString().contains(QChar(0xFFFD))) << JsonString(text);
    }
}

TEST(CliJson, Members) {
    EXPECT_EQ(JsonObject()
                  .Add("event", "result")
                  .Add("code", int64_t{130})
                  .Add("ok", false)
                  .AddNull("app_version")
                  .Text(),
              "{\"event\":\"result\",\"code\":130,\"ok\":false,\"app_version\":null}");
}

}  // namespace
