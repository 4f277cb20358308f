/*
 * Passes HTML and plain text through the release notes sanitizer and searches what comes out. One
 * table names the parts that must be kept and those that must be gone; the other feeds in very
 * large or deeply nested input and checks that the output stays within fixed limits of size and
 * nesting. The comparisons are mostly on pieces of the output, so the rows depend on its exact
 * spelling, such as end tags being written where the input left them out.
 */
#include "ReleaseNotes.h"

#include <QGuiApplication>
#include <QTest>

// Release notes as the dialog gets them: written anew from an allow-list, so that whatever the
// feed's HTML says, nothing in it can fetch, run or restyle anything, and no input can stall or
// crash the reader.
class ReleaseNotesTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsOnlyTheAllowList_data();
    void keepsOnlyTheAllowList();
    void boundsWhatIsShown_data();
    void boundsWhatIsShown();
    void plainTextDocumentsAreEscaped();
};

void ReleaseNotesTest::keepsOnlyTheAllowList_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("gone");
    // Ways in which markup could load or restyle something. Rows add it to their own list of what
    // must be gone; the row with links leaves it out, as an http link is allowed to stay.
    const QStringList fetching { QStringLiteral("http://"), QStringLiteral("url("), QStringLiteral("background"),
        QStringLiteral("src="), QStringLiteral("style=") };
    // The code element is not on the list: its tags go and its text stays in the paragraph. The
    // items come without end tags and must get them, and the two spaces inside pre must survive.
    QTest::newRow("structure and emphasis")
        << "<h2>New</h2><p>Faster <b>and</b> <i>safer</i>, <u>noted</u>, <s>old</s>, <code>--flag</code></p>"
           "<ul><li>one<li>two</ul><pre>a  b</pre>"
        << QStringList { "<h2>New</h2>", "<b>and</b>", "<i>safer</i>", "<u>noted</u>", "<s>old</s>", ", --flag</p>",
               "<ul><li>one</li><li>two</li></ul>", "<pre>a  b</pre>" }
        << QStringList {};
    // Only http and https links with a host stay, so the last one, which has none, loses its link.
    // The ampersand in the first address must still be escaped when written again.
    QTest::newRow("https and http links; others lose their link, keep their text")
        << "<p><a href=\"https://example.org/a?b=1&amp;c=2\">one</a> <a href=\"http://example.org/\">two</a> "
           "<a href=\"javascript:alert(1)\">three</a> <a href=\"data:text/html,x\">four</a> "
           "<a href=\"file:///etc/passwd\">five</a> <a href=\"https:///nohost\">six</a></p>"
        << QStringList { "<a href=\"https://example.org/a?b=1&amp;c=2\">one</a>",
               "<a href=\"http://example.org/\">two</a>", "three", "four", "five", "six" }
        << QStringList { "javascript", "data:", "file:", "nohost" };
    // Table tags disappear altogether and the text of the cell becomes an ordinary paragraph.
    QTest::newRow("backgrounds of tables and cells")
        << "<table background=\"http://t.example/t.png\"><tr><td background=\"http://t.example/c.png\" "
           "bgcolor=\"red\">cell</td></tr></table>"
        << QStringList { "<p>cell</p>" } << fetching + QStringList { "table", "td", "red" };
    QTest::newRow("styles and background images")
        << "<p style=\"background-image: url(http://t.example/p.png); color: red\">p</p>"
           "<div style=\"background: url(http://t.example/d.png)\">d</div>"
           "<span style=\"font-size: 90px\">big</span><font color=\"red\" size=\"7\">font</font>"
        << QStringList { "<p>p</p>", "d", "big", "font" } << fetching + QStringList { "font-size", "red" };
    // For scripts and style sheets the content goes along with the tags, since their text is not
    // meant to be read; for other unknown elements only the tags go.
    QTest::newRow("images, scripts, style sheets")
        << "<p>before<img src=\"http://t.example/i.png\" width=\"10\"></p><script>alert('x')</script>"
           "<style>@import url(\"http://t.example/s.css\");</style><p>after</p>"
        << QStringList { "before", "<p>after</p>" } << fetching + QStringList { "img", "alert", "import" };
    // Escaped text is unescaped on reading and must be escaped again on writing, or it would turn
    // into a real script element.
    QTest::newRow("markup in text stays text")
        << "<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp;&quot;</p>"
        << QStringList { "&lt;script&gt;alert(1)&lt;/script&gt; &amp;&quot;" } << QStringList { "<script" };
}

void ReleaseNotesTest::keepsOnlyTheAllowList()
{
    QFETCH(QString, html);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, gone);
    const QString shown = sanitizeReleaseNotes(html);
    for (const QString &part : kept)
        QVERIFY2(shown.contains(part), qPrintable(QStringLiteral("%1 missing from %2").arg(part, shown)));
    // Without regard to case, as HTML names are: a part that survives in capitals counts as
    // survived too. The parts to keep are matched exactly.
    for (const QString &part : gone)
        QVERIFY2(!shown.contains(part, Qt::CaseInsensitive),
            qPrintable(QStringLiteral("%1 survived in %2").arg(part, shown)));
}

void ReleaseNotesTest::boundsWhatIsShown_data()
{
    // says is a piece that the output must contain. The limits on size and nesting are checked for
    // each row in boundsWhatIsShown().
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("says");
    const auto repeated = [](const char *part, int times) { return QString::fromLatin1(part).repeated(times); };
    // Nesting costs nothing: what is written nests a few levels at most.
    QTest::newRow("5,000 nested tables") << repeated("<table><tr><td>", 5000) + QStringLiteral("deep") << "<p>deep</p>";
    QTest::newRow("100,000 nested divs, never closed")
        << repeated("<div>", 100000) + QStringLiteral("deep") << "<p>deep</p>";
    // Of 1,000 levels three are written, and the text of the deeper ones lands in the third.
    QTest::newRow("1,000 nested lists") << repeated("<ul><li>", 1000) + QStringLiteral("deep")
                                        << "<ul><li><ul><li><ul><li>deep</li></ul></li></ul></li></ul>";
    // Tags whose nesting a reader might not count.
    QTest::newRow("paragraphs and items, interleaved") << repeated("<p>x<li>", 60000) << "<ul><li>x</li><li>x</li>";
    // Taking the first closing bracket for the end of the tag would read each as a closed, empty
    // element and leave stray characters in the text. The 60,000 open elements have to come out as
    // one.
    QTest::newRow("'>' inside a quoted attribute") << repeated("<b title=\"/>\">x", 60000) << "<p><b>xxx";
    // p-x is another name than p. Cutting it at the dash would start 60,000 paragraphs, where one
    // with all the text is expected.
    QTest::newRow("names with dashes") << repeated("<p-x>y", 60000) << "<p>yyy";
    // Output stays bounded however the input is built.
    QTest::newRow("4 MiB of paragraphs") << repeated("<p>Fixed a bug in the frobnicator.</p>", 110000)
                                         << "this is as much as is shown here";
    // The address has about 2,000 characters and is still allowed. Written anew around every
    // letter it would swell the output enormously, so the limit has to count markup as well as
    // text.
    QTest::newRow("a long link around every letter") << repeated("<a href=\"https://example.org/", 1)
            + QString(2000, QLatin1Char('a')) + QStringLiteral("\">")
            + repeated("x<b>x</b>", 60000) << "this is as much as is shown here";
    // With about 3,000 characters the address is too long: the link is dropped and its text stays.
    QTest::newRow("a link past the longest allowed") << QStringLiteral("<a href=\"https://example.org/")
            + QString(3000, QLatin1Char('a'))
            + QStringLiteral("\">x</a>") << "<p>x</p>";
    // An empty piece is found in any output, so for this row it is the limits on size and nesting
    // that are checked.
    QTest::newRow("empty elements") << repeated("<p></p><li></li><b></b>", 60000) << "";
    // Each ampersand becomes five characters when escaped, so the output can be longer than the
    // text it shows.
    QTest::newRow("ampersands without end") << repeated("&", 500000) << "&amp;&amp;";
    // Deep-looking but flat: elements whose end tag may be left out.
    QTest::newRow("1,000 list items without end tags") << QStringLiteral("<ul>") + repeated("<li>item", 1000)
            + QStringLiteral("</ul>") << "<li>item</li><li>item</li>";
}

void ReleaseNotesTest::boundsWhatIsShown()
{
    QFETCH(QString, html);
    QFETCH(QString, says);
    const QString shown = sanitizeReleaseNotes(html);
    // Only the first 300 characters are printed on failure, as the output may be very long.
    QVERIFY2(shown.contains(says), qPrintable(shown.left(300)));
    // What the dialog gets stays small whatever came in.
    QVERIFY2(shown.size() <= 8 * ReleaseNotes::kLongestText + 200, qPrintable(QString::number(shown.size())));
    // Three lists inside each other are allowed, and the pattern matches the opening of a fourth.
    QVERIFY2(!shown.contains(QStringLiteral("<ul><li><ul><li><ul><li><ul>")), "nested past the bound");
}

void ReleaseNotesTest::plainTextDocumentsAreEscaped()
{
    // The parameter after the semicolon must not keep the type from being recognised as plain
    // text. Tags in such a document are shown as they are written, not interpreted.
    QCOMPARE(
        sanitizeReleaseNotesDocument("Fixed <b>everything</b> & more", QStringLiteral("text/plain; charset=utf-8")),
        QStringLiteral("<pre>Fixed &lt;b&gt;everything&lt;/b&gt; &amp; more</pre>"));
    // The same function sends HTML through the allow-list, so the style attribute is gone.
    QCOMPARE(sanitizeReleaseNotesDocument("<p style=\"color:red\">Fixed</p>", QStringLiteral("text/html")),
        QStringLiteral("<p>Fixed</p>"));
}

// Unlike the macros without a GUI, this one creates a GUI application when built with Qt GUI, so a
// run needs a platform plugin, such as offscreen where there is no display.
QTEST_MAIN(ReleaseNotesTest)
#include "tst_releasenotes.moc"
