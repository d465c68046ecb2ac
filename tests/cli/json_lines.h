// Standard output of a --json run, each line parsed on its own.
#pragma once

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

// Every line as an object; a line that is not one JSON object fails the test.
inline std::vector<QJsonObject> ParseJsonLines(const std::string& out) {
    std::vector<QJsonObject> objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        QJsonParseError error{};
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << "not JSON: " << line;
        EXPECT_TRUE(document.isObject()) << "not an object: " << line;
        objects.push_back(document.object());
    }
    return objects;
}

// The objects whose "event" is `event`.
inline std::vector<QJsonObject> Events(const std::vector<QJsonObject>& objects, const char* event) {
    std::vector<QJsonObject> found;
    for (const QJsonObject& object : objects) {
        if (object.value("event").toString() == QLatin1String(event)) {
            found.push_back(object);
        }
    }
    return found;
}

inline std::string Text(const QJsonObject& object, const char* key) {
    return object.value(key).toString().toStdString();
}
