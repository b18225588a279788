/*
 * Builds the launcher page's HTML and writes it below a web root. There is a news page for each
 * edition and an English patch-notes page, each wrapped by Page in one shared document with the
 * same style. The Japanese home and the notes sit together under kJapanesePath, while the overseas
 * home has a folder of its own. Both homes show the version the servers publish.
 */
#include "demo/LauncherDemoPage.h"

#include "WriteDemoFile.h"
#include "demo/SampleGame.h"

namespace {

// Language, title and body go into the markup as given, and the callers pass only fixed text.
std::string Page(const std::string& language, const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"" + language + "\">\n<head><meta charset=\"utf-8\"><title>" + title +
           "</title>\n<style>\n"
           "body { margin: 0; padding: 16px 20px; background: #10202e; color: #e8eef4;\n"
           "       font-family: sans-serif; font-size: 14px; overflow: hidden; }\n"
           "h1 { font-size: 18px; margin: 0 0 12px; color: #9fd3ff; }\n"
           "li { margin: 6px 0; } .date { color: #8aa0b4; margin-right: 8px; }\n"
           "a { color: #ffd479; }\n"
           "</style></head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

}  // namespace

std::string LauncherDemoPage::HomeHtml(bool overseas)
{
    const std::string version = SampleGame::kVersion;
    if (overseas) {
        // The overseas folder holds no notes page, so this link is rooted at "/vur/01/notes.html".
        // The Japanese home below sits beside the notes and can use plain "notes.html".
        return Page("en", "ZARN ORBIT news",
                    "<h1>News</h1>\n<ul>\n"
                    "<li><span class=\"date\">Demo</span>Version " + version + " is out.</li>\n"
                    "<li><span class=\"date\">Demo</span>The next update can be downloaded ahead of time.</li>\n"
                    "</ul>\n<p><a href=\"/vur/01/notes.html\">Patch notes</a> open in your browser.</p>\n");
    }
    return Page("ja", "ZARN ORBIT お知らせ",
                "<h1>お知らせ</h1>\n<ul>\n"
                "<li><span class=\"date\">デモ</span>バージョン " + version + " を公開しました。</li>\n"
                "<li><span class=\"date\">デモ</span>次のアップデートを事前にダウンロードできます。</li>\n"
                "</ul>\n<p><a href=\"notes.html\">パッチノート</a>はブラウザで開きます。</p>\n");
}

std::string LauncherDemoPage::NotesHtml()
{
    return Page("en", "ZARN ORBIT patch notes",
                "<h1>Patch notes</h1>\n<p>This page opened in the default browser, not in the launcher: "
                "the launcher keeps its own page and hands every other address to the browser.</p>\n");
}

void LauncherDemoPage::Write(const std::string& root)
{
    // kJapanesePath ends with "/" and kOverseasPath does not, hence the different joins. With root
    // "www" the files are "www/vur/01/index.html", "www/vur/01/notes.html" and
    // "www/launcher/index.html".
    WriteDemoFile(root + "/" + kJapanesePath + "index.html", HomeHtml(false));
    WriteDemoFile(root + "/" + kJapanesePath + "notes.html", NotesHtml());
    WriteDemoFile(root + "/" + kOverseasPath + "/index.html", HomeHtml(true));
}
