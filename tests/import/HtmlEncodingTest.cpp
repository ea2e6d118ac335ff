#include "import/HtmlEncoding.h"

#include <gtest/gtest.h>

using namespace oravel::TextPipeline;

namespace {

TEST(HtmlEncoding, declarations)
{
    const struct {
        const char *name;
        QByteArray start;
        QByteArray charset;
    } cases[] = {
        { "meta charset in capitals, single quotes", "<HTML><META CHARSET='Windows-1252'>", "windows-1252" },
        { "http-equiv after its content",
            "<meta content=\"text/html;charset=ISO-8859-15\" http-equiv=Content-Type>", "iso-8859-15" },
        { "XML declaration", "<?xml version='1.0' encoding='iso-8859-1'?><html>", "iso-8859-1" },
        { "a description that mentions a charset",
            "<meta name=\"description\" content=\"charset=latin1 pages\">", "" },
        { "the first meta that declares one", "<meta name=x><meta charset=koi8-r><meta charset=latin1>",
            "koi8-r" },
        { "past the first kilobytes", QByteArray(5000, ' ') + "<meta charset=latin1>", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(declaredHtmlCharset(c.start), c.charset) << c.name;
    EXPECT_EQ(contentTypeCharset("text/html; Charset = \"UTF-8\""), "utf-8");
    EXPECT_EQ(contentTypeCharset("text/html"), "");
}

} // namespace
