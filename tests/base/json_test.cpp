/*
 * Checks the JSON writer and reader against each other and against Qt's parser. Text built with
 * JsonObject goes through Parse, which uses Qt, so a mistake shared by the program's own writer
 * and reader would still show. The same sample texts then go through ParseJson, the program's
 * reader. The last tests write a read value out again with JsonTextOf and give the reader text
 * that it must refuse.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "base/json_reader.h"

namespace {

// Reads with Qt's parser. A parse error is recorded as a failure and the function still returns,
// with an empty object, so the caller's comparisons fail as well.
QJsonObject Parse(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// Texts that a JSON writer must escape, or must leave as they are.
std::vector<std::string> RoundTripTexts() {
    // The text with a NUL is given its length, 12, because a string made from the bare literal
    // would end at the NUL.
    return {
        "plain",
        "quote \" and backslash \\",
        "two\nlines\tand\rreturn",
        std::string("nul \0 inside", 12),
        "bell \x07 and delete \x7f",
        "Контроллер \"QOR\" подключен",
        "€ and 😀",
    };
}

// The escaped form itself is not compared, so the writer is free in how it escapes as long as the
// text comes back the same.
TEST(CliJson, EveryTextParsesBackAsItWas) {
    for (const std::string& text : RoundTripTexts()) {
        const QJsonObject object = Parse(JsonObject().Add("text", text).Text());
        EXPECT_EQ(object.value("text").toString().toStdString(), text);
    }
}

// The samples are a byte that UTF-8 never uses, a lead byte alone, an overlong form, an encoded
// surrogate and a sequence cut short. One replacement character in the result is enough; their
// number is not checked.
TEST(CliJson, BytesThatAreNotUtf8StandAsReplacementCharacters) {
    const std::string broken[] = {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "a\xe2\x82"};
    for (const std::string& text : broken) {
        const QJsonObject object = Parse(JsonObject().Add("path", text).Text());
        EXPECT_TRUE(object.value("path").toString().contains(QChar(0xFFFD))) << JsonString(text);
    }
}

// Members come out in the order they were added, with no blanks between them.
TEST(CliJson, Members) {
    EXPECT_EQ(JsonObject()
                  .Add("event", "result")
                  .Add("code", int64_t{130})
                  .Add("ok", false)
                  .AddNull("app_version")
                  .Text(),
              "{\"event\":\"result\",\"code\":130,\"ok\":false,\"app_version\":null}");
}

// A station reads its children's lines back: every text the writer makes,
// nested objects and arrays, numbers in any locale.
TEST(CliJsonReader, ReadsBackWhatTheWriterWrites) {
    // The same texts as in the test with Qt's parser, this time through the program's own reader.
    for (const std::string& text : RoundTripTexts()) {
        const std::optional<JsonValue> read = ParseJson(JsonObject().Add("text", text).Text());
        ASSERT_TRUE(read) << JsonString(text);
        EXPECT_EQ(read->TextOf("text"), text);
    }
    const std::optional<JsonValue> result = ParseJson(
        JsonObject()
            .Add("event", "result")
            .Add("code", int64_t{-254})
            .AddNull("after")
            .Add("record", JsonObject().Add("bytes_written", int64_t{8214}))
            .Add("forgiven_writes", std::vector<JsonObject>{JsonObject().Add("offset", int64_t{0})})
            .Text());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->IntegerOf("code"), -254);
    // A member written as null is found, with a kind of its own, and so differs from a member that
    // is not there.
    EXPECT_EQ(result->Find("after")->kind, JsonValue::Kind::kNull);
    EXPECT_EQ(result->Find("record")->IntegerOf("bytes_written"), 8214);
    ASSERT_EQ(result->Find("forgiven_writes")->values.size(), 1u);
    // A member that is missing or of another kind gives the fallback.
    EXPECT_EQ(result->IntegerOf("event", 7), 7);
    EXPECT_EQ(result->TextOf("code", "none"), "none");
    // A number with a fraction and an exponent counts as an integer when its value is whole: 1.5e2
    // is 150.
    EXPECT_EQ(ParseJson(R"({"a":1.5e2,"b":"\u00e9\ud83d\ude00\ud800x"})")->IntegerOf("a"), 150);
    EXPECT_EQ(ParseJson(R"({"b":"\u00e9\ud83d\ude00\ud800x"})")->TextOf("b"), "é😀\xef\xbf\xbdx");
}

// A value read is written again as it was: a station passes an update's
// record on whole in its own event.
TEST(CliJsonReader, AValueReadIsWrittenAgainAsItWas) {
    // The record holds every kind of value, nested and empty ones included, to show that the order
    // of members and the nesting survive.
    const std::string record =
        R"({"uuid":"u-1","bytes_written":8214,"after":null,"ok":true,"ratio":0.5,)"
        R"("forgiven_writes":[{"offset":0,"code":-7}],"words":["a","\"b\"",[]],)"
        R"("text":"é\u0001","empty":{}})";
    const std::optional<JsonValue> read = ParseJson(record);
    ASSERT_TRUE(read);
    // The one difference from the input is the fraction: 0.5 is written with six decimals, as
    // 0.500000. Whole numbers stay without a point.
    EXPECT_EQ(JsonTextOf(*read),
              R"({"uuid":"u-1","bytes_written":8214,"after":null,"ok":true,"ratio":0.500000,)"
              R"("forgiven_writes":[{"offset":0,"code":-7}],"words":["a","\"b\"",[]],)"
              R"("text":"é\u0001","empty":{}})");
    // Inside another object it stays one value.
    const std::string outer =
        JsonObject().Add("event", "unit").AddJson("record", JsonTextOf(*read)).Text();
    // AddJson puts the text in as JSON, not as a quoted string, so Qt finds an object under
    // "record" and can look up its members.
    const QJsonObject parsed = QJsonDocument::fromJson(QByteArray::fromStdString(outer)).object();
    EXPECT_EQ(parsed.value("record").toObject().value("bytes_written").toInt(), 8214);
    EXPECT_EQ(parsed.value("record").toObject().value("text").toString(),
              QString::fromUtf8("é\x01"));
}

// Each text breaks one rule, such as a comma before the closing brace, text after the value, a raw
// line end in a string or an unknown escape. The last nests 40 arrays, which is well formed but
// too deep for the reader.
TEST(CliJsonReader, RefusesWhatIsNotOneJsonValue) {
    const std::string broken[] = {
        "",
        "{",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({"a":1} x)",
        R"({"a":tru})",
        R"({"a":01x})",
        R"({"a":"unterminated)",
        "{\"a\":\"raw\nline\"}",
        R"({"a":"\q"})",
        R"({"a":-})",
        std::string(40, '[') + std::string(40, ']'),
    };
    for (const std::string& text : broken) {
        EXPECT_FALSE(ParseJson(text)) << text;
    }
    // 20 levels must still be read, so the limit on depth lies somewhere from 20 to 39.
    EXPECT_TRUE(ParseJson(std::string(20, '[') + std::string(20, ']')));
}

}  // namespace
