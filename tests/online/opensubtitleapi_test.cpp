// The subtitle service client against the fake server: what it sends, how it
// pages, which subtitle it picks, and how it survives replies it cannot use.
#include "online/opensubtitleapi.h"
#include "online/subtitlescore.h"
#include "platform/log.h"
#include "support/fakeserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using testsupport::FakeReply;
using testsupport::FakeRequest;
using testsupport::FakeServer;

namespace {

constexpr auto kApiKey = "k3yForTests0000000000000000000AB";
constexpr auto kUser = "testuser";
constexpr auto kPassword = "abc123-def456-ghi789";
constexpr auto kToken =
    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJmaXh0dXJlLXVzZXIiLCJleHAiOjE3MDAwMDAwMDB9.c2lnbmF0dXJlLWZvci10ZXN0cy1vbmx5";
constexpr auto kSearchQuery = "foreign_parts_only=exclude&hearing_impaired=exclude&imdb_id=78748&languages=de";

QJsonObject jsonObject(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

QList<QJsonObject> fixtureSubtitles()
{
    QList<QJsonObject> out;
    for (const QJsonValue& entry :
         jsonObject(testsupport::serviceData("opensubtitles/subtitles-tt0078748-de.json")).value("data").toArray())
        out.append(entry.toObject().value("attributes").toObject());
    return out;
}

QJsonObject subtitleWithId(const QList<QJsonObject>& subtitles, const QString& id)
{
    for (const QJsonObject& attributes : subtitles)
        if (attributes.value("subtitle_id").toString() == id)
            return attributes;
    return {};
}

class OpenSubtitleApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isListening());
        qputenv("KORVALANE_OPENSUBTITLES_URL", (m_server.baseUrl() + "/api/v1").toUtf8());
        qputenv("KORVALANE_OPENSUBTITLES_API_KEY", kApiKey);
        qputenv("KORVALANE_OPENSUBTITLES_USER", kUser);
        qputenv("KORVALANE_OPENSUBTITLES_PASSWORD", kPassword);
        m_server.route("POST", "/api/v1/login", FakeReply::fromFile("opensubtitles/login.json"));
        m_server.route("DELETE", "/api/v1/logout", FakeReply::fromFile("opensubtitles/logout.json"));
        m_server.route("GET", "/api/v1/subtitles", kSearchQuery,
                       FakeReply::fromFile("opensubtitles/subtitles-tt0078748-de.json"));
        m_server.route("POST", "/api/v1/download",
                       FakeReply::fromFile("opensubtitles/download.json")
                           .withReplaced("https://www.opensubtitles.com/download/", m_server.url("/files/").toUtf8()));
        m_server.route("GET",
                       "/files/9C1F52A7E04B3D86F2A0C5B71E9D4A36B8F07C2E51D93A6B4E0F8C7D2A1B5E39/subfile/"
                       "Alien.1979.PAL.DVDRip.XviD-GER.srt",
                       FakeReply::fromFile("opensubtitles/sample.srt"));
    }

    void TearDown() override
    {
        for (const char* name : {"KORVALANE_OPENSUBTITLES_URL", "KORVALANE_OPENSUBTITLES_API_KEY",
                                 "KORVALANE_OPENSUBTITLES_USER", "KORVALANE_OPENSUBTITLES_PASSWORD"})
            qunsetenv(name);
        WebTransport::setIdleTimeout(std::chrono::seconds(30));
    }

    QList<FakeRequest> requestsTo(const QString& path) const
    {
        QList<FakeRequest> out;
        for (const FakeRequest& request : m_server.requests())
            if (request.path == path)
                out.append(request);
        return out;
    }

    // Serves `body` as the reply to the download command's link.
    void serveDownloadLinkTo(const QString& link)
    {
        QJsonObject reply = jsonObject(testsupport::serviceData("opensubtitles/download.json"));
        reply.insert("link", link);
        m_server.route("POST", "/api/v1/download", FakeReply::bytes(QJsonDocument(reply).toJson()));
    }

    FakeServer m_server;
    QObject m_window;
    OpenSubtitleAPI m_api{&m_window, "de"};
    platform::LogCapture m_log;
};

TEST_F(OpenSubtitleApiTest, LogsInOnceAndSendsTheTokenWithLaterCommands)
{
    ASSERT_TRUE(m_api.logIn());
    EXPECT_EQ(m_api.token(), kToken);

    const QList<FakeRequest> logins = requestsTo("/api/v1/login");
    ASSERT_EQ(logins.size(), 1);
    const FakeRequest& login = logins.first();
    EXPECT_EQ(login.method, "POST");
    EXPECT_TRUE(login.query.isEmpty());  // no query: no question mark either
    EXPECT_EQ(login.header("Content-Type"), "application/json");
    EXPECT_EQ(login.header("Accept"), "*/*");
    EXPECT_EQ(login.header("Api-Key"), kApiKey);
    EXPECT_EQ(login.header("User-Agent"), "Korvalane");
    EXPECT_FALSE(login.hasHeader("Authorization"));
    const QJsonObject credentials = jsonObject(login.body);
    EXPECT_EQ(credentials.value("username").toString(), kUser);
    EXPECT_EQ(credentials.value("password").toString(), kPassword);

    // A kept client searches twice without logging in again.
    ASSERT_TRUE(m_api.searchSubtitles("tt0078748", false).has_value());
    m_server.route("GET", "/api/v1/subtitles", FakeReply::fromFile("opensubtitles/subtitles-empty.json"));
    m_api.setCurrentLanguage("en");
    ASSERT_TRUE(m_api.searchSubtitles("tt0078748", true).has_value());
    EXPECT_EQ(requestsTo("/api/v1/login").size(), 1);
    const QList<FakeRequest> searches = requestsTo("/api/v1/subtitles");
    ASSERT_EQ(searches.size(), 2);
    for (const FakeRequest& search : searches)
        EXPECT_EQ(search.header("Authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_EQ(searches[1].query, "foreign_parts_only=exclude&hearing_impaired=exclude&imdb_id=78748&languages=en,en");
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join("\n").toStdString();
}

TEST_F(OpenSubtitleApiTest, HeadersGoOutInTheirOrder)
{
    ASSERT_TRUE(m_api.logIn());
    ASSERT_TRUE(m_api.searchSubtitles("tt0078748", false).has_value());
    const QList<QByteArray> ours = {"content-type", "accept", "api-key", "user-agent", "authorization"};
    const QList<FakeRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const FakeRequest& request : requests) {
        QList<QByteArray> sent;
        for (const auto& [name, value] : request.headers)
            if (ours.contains(name.toLower()))
                sent.append(name.toLower());
        // The token goes only with the requests after the login.
        EXPECT_EQ(sent, request.path.endsWith("/login") ? ours.first(4) : ours) << request.path.toStdString();
    }
}

TEST_F(OpenSubtitleApiTest, RefusedAccountLogsTheStatusAndKeepsNoToken)
{
    m_server.route("POST", "/api/v1/login", FakeReply::fromFile("opensubtitles/error-401.json", 401));
    EXPECT_EQ(m_api.logIn().error(), OpenSubtitleAPI::LoginFailure::Refused);
    EXPECT_TRUE(m_api.token().isEmpty());
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: HTTP result error code: 401"});
}

TEST_F(OpenSubtitleApiTest, LoginReplyWithoutAUsableTokenIsAFailedLogin)
{
    for (const QByteArray& body : {QByteArray(R"({"status":200})"), QByteArray(R"({"token":12345,"status":200})"),
                                   QByteArray(R"({"token":null})")}) {
        m_server.route("POST", "/api/v1/login", FakeReply::bytes(body));
        EXPECT_FALSE(m_api.logIn()) << body.constData();
        EXPECT_TRUE(m_api.token().isEmpty());
    }
    EXPECT_EQ(m_log.lines().size(), 3);
}

TEST_F(OpenSubtitleApiTest, StatusFieldOtherThan200IsAFailure)
{
    m_server.route("POST", "/api/v1/login", FakeReply::fromFile("opensubtitles/status-429.json"));
    EXPECT_FALSE(m_api.logIn());
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: Status error from open subtitles: 429"});

    m_log.clear();
    m_server.route("POST", "/api/v1/login", FakeReply::bytes(R"({"token":"t","status":"200"})"));
    EXPECT_FALSE(m_api.logIn());  // the text "200" is not the number 200
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: Status error from open subtitles: 200"});
}

TEST_F(OpenSubtitleApiTest, RepliesThatAreNotAJsonObjectGiveNothing)
{
    const QList<FakeReply> replies = {
        FakeReply::bytes("<html><body>Bad gateway</body></html>", "text/html"),
        FakeReply::bytes(R"(["token","abc"])"),
        FakeReply::bytes("{\"token\":\"\xff\xfe\"}"),
        FakeReply::bytes(""),
        FakeReply::dropped(),
    };
    for (const FakeReply& reply : replies) {
        m_log.clear();
        m_server.route("POST", "/api/v1/login", reply);
        EXPECT_FALSE(m_api.logIn()) << reply.body.constData();
        ASSERT_EQ(m_log.lines().size(), 1) << reply.body.constData();
        EXPECT_TRUE(m_log.lines().first().startsWith("OpenSubtitleRequestFailed: "));
    }
    EXPECT_TRUE(m_api.token().isEmpty());
}

// An answer that is no reply fails a search, and a login without blaming the account.
TEST_F(OpenSubtitleApiTest, AnswersThatAreNoReplyFail)
{
    QList<testsupport::FailedAnswer> answers =
        testsupport::failedAnswers(R"({"message":"Service Unavailable","status":503})",
                                   testsupport::serviceData("opensubtitles/subtitles-tt0078748-de.json"));
    answers.append({"without a data list", FakeReply::bytes(R"({"total_pages":1,"page":1})")});
    for (const auto& [what, reply] : answers) {
        SCOPED_TRACE(what.toStdString());
        m_server.route("GET", "/api/v1/subtitles", reply);
        EXPECT_FALSE(m_api.searchSubtitles("tt0078748", false).has_value());
        m_server.route("POST", "/api/v1/login", reply);
        EXPECT_EQ(m_api.logIn().error(), OpenSubtitleAPI::LoginFailure::Failed);
    }
}

TEST_F(OpenSubtitleApiTest, GiganticReplyIsRefused)
{
    m_server.route("GET", "/api/v1/subtitles", FakeReply::bytes(QByteArray(20 * 1024 * 1024, ' ') + "{}"));
    EXPECT_FALSE(m_api.searchSubtitles("tt0078748", false).has_value());
    ASSERT_EQ(m_log.lines().size(), 1);
    EXPECT_TRUE(m_log.lines().first().contains("larger than")) << m_log.lines().first().toStdString();
}

TEST_F(OpenSubtitleApiTest, KeysAndPasswordNeverReachTheLog)
{
    // A service that echoes what it got into an error status.
    m_server.route("POST", "/api/v1/login", std::nullopt, [](const FakeRequest& request) {
        QJsonObject reply{{"status", QString::fromUtf8(request.header("Api-Key") + " " + request.body)}};
        return FakeReply::bytes(QJsonDocument(reply).toJson());
    });
    EXPECT_FALSE(m_api.logIn());
    ASSERT_EQ(m_log.lines().size(), 1);
    EXPECT_FALSE(m_log.lines().first().contains(kApiKey));
    EXPECT_FALSE(m_log.lines().first().contains(kPassword));
}

TEST_F(OpenSubtitleApiTest, SearchSendsTheNumericIdAndLanguages)
{
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 6);
    EXPECT_EQ(found->first().value("subtitle_id").toString(), "3194127");
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_server.requests().first().query, kSearchQuery);
    EXPECT_FALSE(m_server.requests().first().hasHeader("Authorization"));

    m_server.clearRequests();
    OpenSubtitleAPI english(nullptr, "de");
    english.searchSubtitles("tt0111161", true);
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_server.requests().first().query,
              "foreign_parts_only=exclude&hearing_impaired=exclude&imdb_id=111161&languages=de,en");
}

TEST_F(OpenSubtitleApiTest, PagesAreFetchedOneAfterTheOther)
{
    for (int page = 1; page <= 3; ++page)
        m_server.route("GET", "/api/v1/subtitles",
                       page == 1 ? QString(kSearchQuery) : kSearchQuery + QString("&page=%1").arg(page),
                       FakeReply::fromFile(QString("opensubtitles/subtitles-tt0078748-de-page%1of3.json").arg(page)));
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 6);
    EXPECT_EQ(found->at(2).value("subtitle_id").toString(), "1625093");
    EXPECT_EQ(found->at(5).value("subtitle_id").toString(), "9954301");
    const QList<FakeRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[1].query, QString(kSearchQuery) + "&page=2");
    EXPECT_EQ(requests[2].query, QString(kSearchQuery) + "&page=3");
}

TEST_F(OpenSubtitleApiTest, TheFirstReplyAloneTellsHowManyPagesThereAre)
{
    const auto page = [](int number, int total) {
        return FakeReply::bytes(QString(R"({"total_pages":%1,"page":%2,"data":[{"attributes":{"subtitle_id":"%2"}}]})")
                                    .arg(total)
                                    .arg(number)
                                    .toUtf8());
    };
    m_server.route("GET", "/api/v1/subtitles", page(1, 3));
    m_server.route("GET", "/api/v1/subtitles", QString(kSearchQuery) + "&page=2", page(2, 2));
    m_server.route("GET", "/api/v1/subtitles", QString(kSearchQuery) + "&page=3", page(3, 1));
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 3);
    EXPECT_EQ(found->at(2).value("subtitle_id").toString(), "3");
    EXPECT_EQ(m_server.requestCount(), 3);
}

TEST_F(OpenSubtitleApiTest, QueryIsEscapedButKeepsItsSeparators)
{
    m_server.route("GET", "/api/v1/subtitles", FakeReply::fromFile("opensubtitles/subtitles-empty.json"));
    m_api.setCurrentLanguage(QString::fromUtf8("pt br/\xc3\xa4#%"));
    ASSERT_TRUE(m_api.searchSubtitles("tt0078748", true).has_value());
    ASSERT_EQ(m_server.requestCount(), 1);
    EXPECT_EQ(m_server.requests().first().query,
              "foreign_parts_only=exclude&hearing_impaired=exclude&imdb_id=78748&languages=pt%20br%2F%C3%A4%23%25,en");
}

TEST_F(OpenSubtitleApiTest, NoPagesMeansAnEmptyListAfterOneRequest)
{
    m_server.route("GET", "/api/v1/subtitles", FakeReply::fromFile("opensubtitles/subtitles-empty.json"));
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->isEmpty());
    EXPECT_EQ(m_server.requestCount(), 1);
}

TEST_F(OpenSubtitleApiTest, AFailedLaterPageKeepsTheEarlierEntries)
{
    m_server.route("GET", "/api/v1/subtitles",
                   FakeReply::fromFile("opensubtitles/subtitles-tt0078748-de-page1of3.json"));
    m_server.route("GET", "/api/v1/subtitles", QString(kSearchQuery) + "&page=2",
                   FakeReply::bytes("{}", "application/json", 500));
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 2);
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: HTTP result error code: 500"});
}

TEST_F(OpenSubtitleApiTest, PageLoopEndsWhateverThePageNumbersSay)
{
    // A page number that does not move forward.
    m_server.route("GET", "/api/v1/subtitles", FakeReply::bytes(R"({"total_pages":5,"page":1,"data":[]})"));
    ASSERT_TRUE(m_api.searchSubtitles("tt0078748", false).has_value());
    EXPECT_EQ(m_server.requestCount(), 2);

    // Missing page fields: one request.
    m_server.clearRequests();
    m_server.route("GET", "/api/v1/subtitles", FakeReply::bytes(R"({"data":[{"attributes":{"language":"de"}}]})"));
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 1);
    EXPECT_EQ(m_server.requestCount(), 1);

    // A service that promises pages without end is not followed for ever.
    m_server.clearRequests();
    m_server.route("GET", "/api/v1/subtitles", std::nullopt, [](const FakeRequest& request) {
        const int page = std::max(1, request.queryItems().queryItemValue("page").toInt());
        return FakeReply::bytes(QString(R"({"total_pages":1000000000,"page":%1,"data":[]})").arg(page).toUtf8());
    });
    m_log.clear();
    ASSERT_TRUE(m_api.searchSubtitles("tt0078748", false).has_value());
    EXPECT_EQ(m_server.requestCount(), 100);
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: stopped after 100 result pages"});
}

TEST_F(OpenSubtitleApiTest, EntriesOfTheWrongShapeAreSkipped)
{
    m_server.route("GET", "/api/v1/subtitles", FakeReply::fromFile("opensubtitles/subtitles-hostile-types.json"));
    const std::optional<QList<QJsonObject>> found = m_api.searchSubtitles("tt0078748", false);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 4);  // the entries whose attributes are an object

    // Only entries with exactly one usable file are candidates; a download
    // count given as text still counts, a null language or year earns nothing.
    const std::optional<QJsonValue> chosen = m_api.selectBestSubtitle(*found, "Alien", 1979, false);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toInteger(), 4242);
}

TEST(SubtitleScore, FollowsTheScoringTable)
{
    const QList<QJsonObject> subtitles = fixtureSubtitles();
    const online::SubtitleWish wish{"de", "Alien", 1979, false, 15642};
    // Language, most downloads (100 + 100 + 500), year, title, picture format, kind, trusted.
    EXPECT_EQ(online::subtitleScore(subtitleWithId(subtitles, "3194127"), wish), 2100);
    // 4276 downloads: 200; an HD subtitle for a record that is not HD; not trusted.
    EXPECT_EQ(online::subtitleScore(subtitleWithId(subtitles, "4870215"), wish), 1450);
    // 824 downloads: 100; year 2003; "Alien: Director's Cut" begins with "Alien".
    EXPECT_EQ(online::subtitleScore(subtitleWithId(subtitles, "5523890"), wish), 1250);
    // 162 downloads earn nothing.
    EXPECT_EQ(online::subtitleScore(subtitleWithId(subtitles, "9061174"), wish), 1250);

    online::SubtitleWish hd = wish;
    hd.isHD = true;
    hd.language = "DE";
    EXPECT_EQ(online::subtitleScore(subtitleWithId(subtitles, "3194127"), hd), 2000);
    EXPECT_EQ(online::subtitleScore(subtitleWithId(subtitles, "9061174"), hd), 1350);
}

TEST(SubtitleScore, TitleTestComparesBeginningsEitherWay)
{
    const auto titled = [](const QString& title) {
        return QJsonObject{{"feature_details", QJsonObject{{"title", title}}}};
    };
    const online::SubtitleWish alien{"de", "Alien", 0, false, -1};
    EXPECT_EQ(online::subtitleScore(titled("Alien Director's Cut"), alien), 100);
    EXPECT_EQ(online::subtitleScore(titled("ALIEN"), alien), 100);
    EXPECT_EQ(online::subtitleScore(titled("Alie"), alien), 100);
    EXPECT_EQ(online::subtitleScore(titled("Aliens Return"), alien), 100);
    EXPECT_EQ(online::subtitleScore(titled("The Alien"), alien), 0);
    EXPECT_EQ(online::subtitleScore(titled(""), alien), 0);
    const online::SubtitleWish unnamed{"de", "", 0, false, -1};
    EXPECT_EQ(online::subtitleScore(titled("Alien"), unnamed), 0);
}

TEST(SubtitleScore, DownloadPointsNeedADownloadCount)
{
    const online::SubtitleWish wish{"de", "Alien", 1979, false, -1};
    EXPECT_EQ(online::subtitleScore(QJsonObject{{"new_download_count", -1}}, wish), 0);
    EXPECT_EQ(online::subtitleScore(QJsonObject{{"download_count", -1}}, wish), 500);
    EXPECT_EQ(online::subtitleScore(QJsonObject{{"download_count", 1000}, {"new_download_count", 500}},
                                    {"de", "Alien", 1979, false, 1500}),
              700);
    EXPECT_EQ(online::subtitleScore(QJsonObject{{"download_count", 1000}}, {"de", "Alien", 1979, false, 5000}), 100);
    EXPECT_EQ(online::subtitleScore(QJsonObject{{"download_count", 200}}, {"de", "Alien", 1979, false, 5000}), 0);
    EXPECT_EQ(online::subtitleScore(QJsonObject{{"download_count", QJsonValue()}}, wish), 0);
}

TEST_F(OpenSubtitleApiTest, ChoosesTheBestSingleFileSubtitle)
{
    const QList<QJsonObject> subtitles = fixtureSubtitles();
    EXPECT_EQ(m_api.selectBestSubtitle(subtitles, "Alien", 1979, false)->toInteger(), 3281554);
    EXPECT_EQ(m_api.selectBestSubtitle(subtitles, "Alien", 1979, true)->toInteger(), 3281554);

    // The two-file subtitle is never chosen, however well it would score.
    QJsonObject twoFiles = subtitleWithId(subtitles, "1625093");
    twoFiles.insert("download_count", 1'000'000);
    EXPECT_FALSE(m_api.selectBestSubtitle({twoFiles}, "Alien", 1979, false).has_value());
    EXPECT_EQ(
        m_api.selectBestSubtitle({twoFiles, subtitleWithId(subtitles, "9954301")}, "Alien", 1979, false)->toInteger(),
        10088215);

    // Equal scores: the earlier one stays chosen.
    QJsonObject twin = subtitleWithId(subtitles, "9061174");
    twin.insert("files", QJsonArray{QJsonObject{{"file_id", 1}}});
    EXPECT_EQ(m_api.selectBestSubtitle({subtitleWithId(subtitles, "9061174"), twin}, "Alien", 1979, true)->toInteger(),
              9187653);
    EXPECT_EQ(m_api.selectBestSubtitle({twin, subtitleWithId(subtitles, "9061174")}, "Alien", 1979, true)->toInteger(),
              1);

    EXPECT_FALSE(m_api.selectBestSubtitle({}, "Alien", 1979, true).has_value());
}

TEST_F(OpenSubtitleApiTest, DownloadsTheChosenFile)
{
    ASSERT_TRUE(m_api.logIn());
    const std::optional<QString> text = m_api.downloadSubtitle(QJsonValue(3281554));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString::fromUtf8(testsupport::serviceData("opensubtitles/sample.srt")));
    EXPECT_TRUE(text->contains(QString::fromUtf8("\xc3\xbc")));

    const QList<FakeRequest> downloads = requestsTo("/api/v1/download");
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_EQ(downloads.first().body, R"({"file_id":3281554})");
    EXPECT_EQ(downloads.first().header("Authorization"), QByteArray("Bearer ") + kToken);
    // The file itself is fetched without the service's credentials.
    const QList<FakeRequest> all = m_server.requests();
    EXPECT_FALSE(all.last().hasHeader("Api-Key"));
    EXPECT_FALSE(all.last().hasHeader("Authorization"));
    EXPECT_TRUE(m_log.lines().isEmpty()) << m_log.lines().join("\n").toStdString();
}

TEST_F(OpenSubtitleApiTest, DownloadLinkThatFailsGivesNothing)
{
    serveDownloadLinkTo(m_server.url("/files/gone.srt"));
    m_server.route("GET", "/files/gone.srt", FakeReply::dropped());
    EXPECT_FALSE(m_api.downloadSubtitle(QJsonValue(1)).has_value());
    // A transfer that breaks off says why.
    ASSERT_EQ(m_log.lines().size(), 1);
    EXPECT_TRUE(m_log.lines().first().startsWith("OpenSubtitleRequestFailed: error while reading subtitle from url: "))
        << m_log.lines().first().toStdString();

    m_log.clear();
    m_server.route("GET", "/files/gone.srt", FakeReply::bytes({}, "application/x-subrip"));
    EXPECT_FALSE(m_api.downloadSubtitle(QJsonValue(1)).has_value());
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: could not load subtitle url: " +
                                         m_server.url("/files/gone.srt")});

    m_log.clear();
    m_server.route("GET", "/files/gone.srt", FakeReply::bytes("<html>Not here</html>", "text/html", 404));
    EXPECT_FALSE(m_api.downloadSubtitle(QJsonValue(1)).has_value());
    EXPECT_EQ(
        m_log.lines(),
        QStringList{"OpenSubtitleRequestFailed: error while reading subtitle from url: HTTP result error code: 404"});

    m_log.clear();
    serveDownloadLinkTo("file:///etc/passwd");
    EXPECT_FALSE(m_api.downloadSubtitle(QJsonValue(1)).has_value());
    EXPECT_EQ(m_log.lines(), QStringList{"OpenSubtitleRequestFailed: could not load subtitle url: file:///etc/passwd"});

    // No link in the reply, or no reply: nothing, and nothing more is fetched.
    m_log.clear();
    m_server.clearRequests();
    m_server.route("POST", "/api/v1/download", FakeReply::bytes(R"({"message":"quota","link":null})"));
    EXPECT_FALSE(m_api.downloadSubtitle(QJsonValue(1)).has_value());
    EXPECT_EQ(m_server.requestCount(), 1);
    EXPECT_TRUE(m_log.lines().isEmpty());
}

TEST_F(OpenSubtitleApiTest, DownloadedTextMustBeUtf8)
{
    serveDownloadLinkTo(m_server.url("/files/latin1.srt"));
    m_server.route(
        "GET", "/files/latin1.srt",
        FakeReply::bytes("1\r\n00:00:01,000 --> 00:00:02,000\r\nGr\xfc\xdf Gott\r\n", "application/x-subrip"));
    EXPECT_FALSE(m_api.downloadSubtitle(QJsonValue(1)).has_value());
    EXPECT_EQ(m_log.lines(),
              QStringList{"OpenSubtitleRequestFailed: Error: Found a non UTF-8 character '0xfc' in srt data"});
}

TEST_F(OpenSubtitleApiTest, LogOutForgetsTheTokenEvenWhenTheServiceFails)
{
    m_api.logOut();
    EXPECT_EQ(m_server.requestCount(), 0);

    ASSERT_TRUE(m_api.logIn());
    m_api.logOut();
    const QList<FakeRequest> logouts = requestsTo("/api/v1/logout");
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(logouts.first().method, "DELETE");
    EXPECT_EQ(logouts.first().header("Authorization"), QByteArray("Bearer ") + kToken);
    EXPECT_TRUE(m_api.token().isEmpty());

    ASSERT_TRUE(m_api.logIn());
    m_server.route("DELETE", "/api/v1/logout", FakeReply::bytes("{}", "application/json", 500));
    m_api.logOut();
    EXPECT_TRUE(m_api.token().isEmpty());
    EXPECT_EQ(requestsTo("/api/v1/logout").size(), 2);
}

TEST_F(OpenSubtitleApiTest, WindowStaysLiveAndClosingItEndsTheWait)
{
    m_server.route("POST", "/api/v1/login", FakeReply::fromFile("opensubtitles/login.json").withDelay(5000));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    auto* window = new QObject;
    OpenSubtitleAPI api(window, "de");
    QTimer::singleShot(200, [window] { delete window; });
    EXPECT_FALSE(api.logIn());
    EXPECT_GT(ticks, 3);  // events ran while the command waited
    EXPECT_TRUE(api.token().isEmpty());
    EXPECT_TRUE(m_log.lines().isEmpty());
}

TEST_F(OpenSubtitleApiTest, StalledServiceIsGivenUp)
{
    m_server.route("POST", "/api/v1/login", FakeReply::fromFile("opensubtitles/login.json").withDelay(3000));
    WebTransport::setIdleTimeout(std::chrono::milliseconds(200));
    EXPECT_FALSE(m_api.logIn());
    ASSERT_EQ(m_log.lines().size(), 1);
    EXPECT_TRUE(m_log.lines().first().startsWith("OpenSubtitleRequestFailed: "));
}

}  // namespace
