#include "core/resources/app_config.h"

#include <gtest/gtest.h>

using namespace halvane;
using Json = nlohmann::ordered_json;

namespace {

Json locale(const char *language, const char *name)
{
    return Json { { "id", 1 }, { "name", name }, { "created_at", "2022-09-17T16:04:01.000000Z" },
        { "updated_at", "2022-09-17T16:46:12.000000Z" }, { "language", language } };
}

QByteArray bytes(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

TEST(AppConfig, BuiltInDocumentGivesOneEnglishLocaleAndNoMenus)
{
    BootstrapConfig config = initAppConfigMaps();
    EXPECT_TRUE(config.locales.isEmpty());
    fillBootstrapConfig(config);
    ASSERT_EQ(config.locales.size(), 1);
    const AppConfigLocale &english = config.locales.value(QStringLiteral("en"));
    EXPECT_EQ(english.name, QStringLiteral("English"));
    EXPECT_EQ(english.id, 1);
    EXPECT_EQ(english.createdAt, QDateTime(QDate(2022, 9, 17), QTime(16, 4, 1), Qt::UTC));
    EXPECT_EQ(english.updatedAt, QDateTime(QDate(2022, 9, 17), QTime(16, 46, 12), Qt::UTC));
    EXPECT_TRUE(english.lines.isEmpty());
    EXPECT_TRUE(config.menus.isEmpty());

    const Json document = Json::parse(builtInAppConfigDocument().toStdString());
    EXPECT_EQ(document["themes"]["dark"]["id"], 1);
    EXPECT_EQ(document["themes"]["light"]["default_light"], true);
    EXPECT_TRUE(document["user"].is_null());
    EXPECT_EQ(document["settings"]["social.google.enable"], false);
}

TEST(AppConfig, DataEnvelopesParseAlike)
{
    const Json data
        = { { "locales", Json::array({ locale("en", "English") }) }, { "settings", { { "x", 1 } } } };
    const Json forms[] = {
        Json { { "status", "success" }, { "boostrapData", data } },
        Json { { "data", data }, { "message", nullptr } },
        Json { { "boostrapData", nullptr }, { "data", data } },
        data,
    };
    for (const Json &form : forms) {
        const AppConfigResponse response = parseAppConfigResponse(form);
        ASSERT_TRUE(response.data.locales.has_value()) << form.dump();
        ASSERT_EQ(response.data.locales->size(), 1);
        EXPECT_EQ(response.data.locales->first().language, QStringLiteral("en"));
        EXPECT_EQ((*response.data.settings)["x"], 1);
        EXPECT_FALSE(response.data.menus.has_value());
    }
    EXPECT_THROW(parseAppConfigResponse(Json { { "status", 3 } }), AppConfigError);
    EXPECT_THROW(parseAppConfigResponse(Json { { "data", "text" } }), AppConfigError);
    EXPECT_THROW(parseAppConfigResponse(Json::array()), AppConfigError);
}

TEST(AppConfig, LocaleDropsNullLinesAndNeedsItsRequiredKeys)
{
    Json withLines = locale("de", "Deutsch");
    withLines["lines"] = { { "hello", "Hallo" }, { "gone", nullptr }, { "bye", "Tschüss" } };
    const AppConfigLocale parsed = AppConfigLocale::fromJson(withLines);
    EXPECT_EQ(parsed.lines.size(), 2);
    EXPECT_EQ(parsed.lines.value(QStringLiteral("bye")), QStringLiteral("Tschüss"));
    EXPECT_FALSE(parsed.lines.contains(QStringLiteral("gone")));

    for (const char *key : { "name", "language", "created_at", "updated_at" }) {
        Json broken = locale("en", "English");
        broken.erase(key);
        EXPECT_THROW(AppConfigLocale::fromJson(broken), AppConfigError) << key;
    }
    Json badTime = locale("en", "English");
    badTime["created_at"] = "yesterday";
    EXPECT_THROW(AppConfigLocale::fromJson(badTime), AppConfigError);
    Json badId = locale("en", "English");
    badId["id"] = "1";
    EXPECT_THROW(AppConfigLocale::fromJson(badId), AppConfigError);
    Json noId = locale("en", "English");
    noId.erase("id");
    EXPECT_FALSE(AppConfigLocale::fromJson(noId).id.has_value());
}

TEST(AppConfig, LastMenuAndLastLocaleOfALanguageWin)
{
    const Json document = {
        { "menus",
            Json::array({ Json { { "name", "first" }, { "items", Json::array() } },
                Json { { "name", "second" },
                    { "items",
                        Json::array({ Json { { "label", "Docs" }, { "action", "https://x" } } }) } } }) },
        { "locales", Json::array({ locale("en", "Old"), locale("en", "New") }) },
    };
    BootstrapConfig config = initAppConfigMaps();
    fillBootstrapConfig(config, bytes(document));
    ASSERT_EQ(config.menus.size(), 1);
    const AppConfigMenu menu = config.menus.value(MenuPosition::aboutSection);
    EXPECT_EQ(menu.name, QStringLiteral("second"));
    ASSERT_EQ(menu.items.size(), 1);
    EXPECT_EQ(menu.items.first().label, QStringLiteral("Docs"));
    EXPECT_EQ(config.locales.value(QStringLiteral("en")).name, QStringLiteral("New"));

    EXPECT_THROW(
        fillBootstrapConfig(config, bytes(Json { { "menus", Json::array({ Json { { "name", "x" } } }) } })),
        AppConfigError);
    EXPECT_THROW(fillBootstrapConfig(config, QByteArray("{not json")), AppConfigError);
}

TEST(AppConfig, UserIsCheckedAndWrittenInItsKeyOrder)
{
    const Json user = { { "id", 5 }, { "email", "a@b.c" }, { "created_at", "2022-09-17T16:04:01.000000Z" },
        { "updated_at", "2022-09-18T10:00:00Z" }, { "available_space", 1024 } };
    const AppConfigUser parsed = AppConfigUser::fromJson(user);
    EXPECT_EQ(parsed.id, 5);
    EXPECT_EQ(parsed.email, QStringLiteral("a@b.c"));
    EXPECT_EQ(parsed.availableSpace, 1024);

    const Json out = parsed.toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = { "id", "username", "first_name", "last_name", "gender",
        "email", "created_at", "updated_at", "language", "country", "timezone", "avatar", "available_space",
        "email_verified_at", "display_name", "access_token", "fcm_token" };
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(out["created_at"], "2022-09-17T16:04:01.000Z");
    EXPECT_TRUE(out["email_verified_at"].is_null());

    // A user in the answer is parsed (and so checked) but not kept.
    Json badUser = user;
    badUser.erase("created_at");
    EXPECT_THROW(parseAppConfigResponse(Json { { "user", badUser } }), AppConfigError);
    EXPECT_NO_THROW(parseAppConfigResponse(Json { { "user", user } }));
}

TEST(AppConfig, MenuAndLocaleJsonForms)
{
    AppConfigMenu menu;
    menu.name = QStringLiteral("About");
    menu.items.append(AboutLinkItem { QStringLiteral("Logs"), QStringLiteral("/logs"), [] {}, std::nullopt });
    EXPECT_EQ(menu.toJson().dump(),
        R"({"position":"aboutSection","items":[{"label":"Logs","action":"/logs","icon":null}],"name":"About"})");

    AppConfigLocale english = AppConfigLocale::fromJson(locale("en", "English"));
    EXPECT_EQ(english.toJson().dump(),
        R"({"id":1,"name":"English","created_at":"2022-09-17T16:04:01.000Z","updated_at":"2022-09-17T16:46:12.000Z","language":"en","lines":{}})");
}
