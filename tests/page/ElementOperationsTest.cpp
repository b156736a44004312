// The element operations on a real page: accessors, forms, selects, tables, positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PageTestSupport.h"

using page::PageObject;
using page::PageObjectList;
using pagetest::fixtureUrl;
using pagetest::openPage;

namespace {

// Records a non-fatal failure naming the id when the lookup misses, then still returns the
// reference, left empty, so the rest of the test runs and reports its own failures.
PageObject byId(page::PageAutomation& page, const std::string& id) {
    PageObject el;
    EXPECT_TRUE(page.findElement("id=" + id, el)) << id;
    return el;
}

// An element picture: a 24-bit bottom-up BMP file, read as 0xRRGGBB pixels.
struct BmpPicture {
    // Keeps only a reference to the bytes, so the vector must outlive the picture. Under 54 bytes
    // (the file and info headers) width and height stay 0; otherwise they come from the header
    // fields at offsets 18 and 22.
    explicit BmpPicture(const std::vector<unsigned char>& bytes) : bmp(bytes) {
        if (bmp.size() < 54) return;
        width = le32(18);
        height = le32(22);
    }
    // Assembles four bytes least significant first, as BMP stores them.
    int le32(std::size_t at) const {
        return int(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    }
    // Rows are padded to a multiple of 4 bytes: width 25 gives 75 bytes, and (75 + 3) & ~3 makes
    // 76. Pixel data starts at the offset stored at byte 10. Rows are stored bottom-up, so y
    // counted from the top maps to row height-1-y. Each pixel is stored blue, green, red, and red
    // lands in the top byte of the result.
    int pixel(int x, int y) const {
        const std::size_t row = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
        const std::size_t at = le32(10) + std::size_t(height - 1 - y) * row + std::size_t(x) * 3;
        return bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at];
    }
    // Not owned: this points into the caller's vector.
    const std::vector<unsigned char>& bmp;
    int width = 0;
    int height = 0;
};

}  // namespace

// An accessor given a value writes it and returns an empty string or 0. Given none, it reads.
TEST(ElementOperations, AccessorsReadWithoutAValueAndWriteWithOne) {
    auto page = openPage(fixtureUrl("elements.html"));
    PageObject pic = byId(*page, "pic");
    EXPECT_EQ(page->src(pic), fixtureUrl("cover.png"));
    // The relative name is read back resolved against the fixture's address.
    EXPECT_EQ(page->src(pic, "other.png"), "");
    EXPECT_EQ(page->src(pic), fixtureUrl("other.png"));
    EXPECT_EQ(page->width(pic), 40);
    EXPECT_EQ(page->width(pic, 12), 0);
    EXPECT_EQ(page->width(pic), 12);

    PageObject text = byId(*page, "text1");
    EXPECT_EQ(page->value(text), "初始");
    page->value(text, "新的");
    EXPECT_EQ(page->valueOf("id=text1"), "新的");
    EXPECT_TRUE(page->setInputValueOf("name=field", "第三"));
    EXPECT_EQ(page->inputValueOf("name=field"), "第三");
    EXPECT_EQ(page->name(text), "field");
    EXPECT_EQ(page->type(text), "text");
    // Names are looked up ignoring letter case.
    EXPECT_EQ(page->attribute(text, "VALUE"), "第三");
    EXPECT_EQ(page->attribute(text, "tagname"), "INPUT");
    // Missing properties read empty and cannot be written.
    EXPECT_EQ(page->attribute(text, "noSuchProperty"), "");
    // The failed write leaves its message on the element reference, not on the page.
    page->attribute(text, "noSuchProperty", "x");
    EXPECT_EQ(page->attribute(text, "noSuchProperty"), "");
    EXPECT_FALSE(text.lastError().empty());
    // An empty reference reports the empty-object error.
    PageObject none;
    EXPECT_EQ(page->innerText(none), "");
    EXPECT_EQ(none.lastError(), page::kEmptyObjectError);
}

TEST(ElementOperations, DisplayDisabledAndChecked) {
    auto page = openPage(fixtureUrl("elements.html"));
    PageObject b = byId(*page, "b1");
    // The write returns the state just set, and the page's own property agrees.
    EXPECT_TRUE(page->disabled(b));
    EXPECT_FALSE(page->disabled(b, false));
    EXPECT_EQ(page->evaluateScript("document.getElementById('b1').disabled"), "false");
    EXPECT_TRUE(page->disabled(b, true));

    // Hidden by the fixture at first. Each write returns the state it set, and false leaves the
    // computed display at none.
    EXPECT_FALSE(page->display(b));
    EXPECT_TRUE(page->display(b, true));
    EXPECT_FALSE(page->display(b, false));
    EXPECT_EQ(page->evaluateScript("getComputedStyle(document.getElementById('b1')).display"),
              "none");

    // The plain, 2 and 3 forms read and write the same checked state, as the crossed calls show.
    EXPECT_FALSE(page->isChecked("id=check1"));
    EXPECT_TRUE(page->isChecked2("id=check2"));
    EXPECT_TRUE(page->setChecked("id=check1", true));
    EXPECT_TRUE(page->isChecked3("id=check1"));
    EXPECT_TRUE(page->setChecked3("id=check1", false));
    EXPECT_FALSE(page->isChecked("id=check1"));
    // Only among input elements.
    EXPECT_FALSE(page->setChecked("id=b1", true));
}

TEST(ElementOperations, ListsFromTagAndName) {
    auto page = openPage(fixtureUrl("elements.html"));
    PageObject doc = page->document();
    PageObjectList list;
    // getElementsByTagName appends; getElementsByName keeps only the last call's elements.
    EXPECT_EQ(page->getElementsByTagName(doc, "span", &list), 2);
    EXPECT_EQ(page->getElementsByTagName(doc, "span", &list), 2);
    // Two appended calls of 2 spans each give 4, so list[3] is the second span of the second call.
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(page->innerText(list[3]), "二");
    PageObjectList named;
    EXPECT_EQ(page->getElementsByName(doc, "field", &named), 1);
    EXPECT_EQ(page->getElementsByName(doc, "n1", &named), 2);
    // The second call replaced the first call's single element.
    EXPECT_EQ(named.size(), 2u);
    EXPECT_EQ(page->innerText(named[1]), "第二");
    EXPECT_EQ(page->id(page->getElementById(doc, "ta")), "ta");
    // A missing id gives an empty reference rather than failing the test.
    EXPECT_TRUE(page->getElementById(doc, "missing").empty());
    EXPECT_EQ(page->countMatches("className=multi"), 2);
    EXPECT_EQ(page->countMatches("className=mult"), 0);  // exact, unlike findElement
    EXPECT_EQ(page->countMatches("class=multi"), 0);     // no class → className mapping
    EXPECT_EQ(page->countMatches("a=b=c"), 0);
    EXPECT_EQ(page->divCount(), 5);
    EXPECT_EQ(page->spanCount(), 2);
    EXPECT_EQ(page->spanText("className=s", 1), "二");
    EXPECT_EQ(page->bodyCount(), 1);
    // Bodies are counted from 1: index 2 is past the single body and reads empty, and index 0
    // cannot be written.
    EXPECT_FALSE(page->bodyHtml(1).empty());
    EXPECT_EQ(page->bodyHtml(2), "");
    EXPECT_FALSE(page->setBodyHtml(0, "x"));
}

TEST(ElementOperations, SelectsChooseOptionsByPlainNumberOrText) {
    auto page = openPage(fixtureUrl("elements.html"));
    PageObject sel;
    ASSERT_TRUE(page->findSelect("id=sel", sel));
    // Options are named by their text, or by a plain number counted from 1, so "2" is the second
    // option. findOption returns that position, or 0 when no text matches.
    EXPECT_EQ(page->optionCount(sel), 3);
    EXPECT_EQ(page->optionText(sel, "2"), "二");
    EXPECT_EQ(page->optionValue(sel, "02"), "v3");  // the text "02", not a number
    EXPECT_EQ(page->findOption(sel, "二"), 1);
    EXPECT_EQ(page->findOption(sel, "无"), 0);
    page->setOptionText(sel, "2", "贰");
    EXPECT_EQ(page->optionText(sel, "2"), "贰");
    // "02" is no option's text on the second select: the first option changes.
    PageObject sel2;
    ASSERT_TRUE(page->findSelect("id=sel2", sel2));
    page->setOptionText(sel2, "02", "改");
    EXPECT_EQ(page->optionText(sel2, "1"), "改");
    // The index written reads back unchanged.
    page->setSelectedIndex(sel, 2);
    EXPECT_EQ(page->selectedIndex(sel), 2);
    page->setOptionValue(sel, "1", "new");
    EXPECT_EQ(page->optionValue(sel, "1"), "new");
}

TEST(ElementOperations, TablesAreCountedFromOne) {
    auto page = openPage(fixtureUrl("elements.html"));
    PageObject table;
    ASSERT_TRUE(page->findTable("id=tbl", table));
    // Rows and columns count from 1, so (2, 3) is the last cell of a 2 by 3 table.
    EXPECT_EQ(page->rowCount(table), 2);
    EXPECT_EQ(page->columnCount(table), 3);
    EXPECT_EQ(page->cellText(table, 2, 3), "c2");
    EXPECT_EQ(page->cellHtml(table, 1, 2), "b1");
    EXPECT_TRUE(page->setCellText(table, 1, 1, "改"));
    EXPECT_EQ(page->cellText(table, 1, 1), "改");
    EXPECT_TRUE(page->setCellHtml(table, 1, 2, "<b>粗</b>"));
    EXPECT_EQ(page->cellHtml(table, 1, 2), "<b>粗</b>");
    // Outside the table a write fails and a read is empty.
    EXPECT_FALSE(page->setCellText(table, 9, 9, "x"));
    EXPECT_EQ(page->cellText(table, 9, 9), "");
    EXPECT_NE(page->tableHtml(table).find("c2"), std::string::npos);

    PageObject empty;
    ASSERT_TRUE(page->findTable("id=empty-table", empty));
    EXPECT_EQ(page->rowCount(empty), 0);
    // An empty table reports no rows but still 1 column.
    EXPECT_EQ(page->columnCount(empty), 1);
}

TEST(ElementOperations, PositionsScrollingAndSize) {
    auto page = openPage(fixtureUrl("elements.html"));
    PageObject inner = byId(*page, "inner");
    // Page coordinates of the fixture's nested element, fixed by its layout.
    EXPECT_EQ(page->pageLeft(inner), 107);
    EXPECT_EQ(page->pageTop(inner), 59);

    EXPECT_EQ(page->scrollTop(), 0);
    // Writing returns the new position. scrollBy then adds along direction 0 (vertical, 100 + 50 =
    // 150) or 1 (horizontal).
    EXPECT_EQ(page->scrollTop(100), 100);
    page->scrollBy(50, 0);
    EXPECT_EQ(page->scrollTop(), 150);
    page->scrollBy(30, 1);
    EXPECT_EQ(page->scrollLeft(), 30);
    page->scrollBy(500, 2);  // no such direction: nothing moves
    EXPECT_EQ(page->scrollTop(), 150);
    EXPECT_EQ(page->scrollLeft(), 30);
    int h = 0, w = 0;
    // Height is the first out-parameter and width the second.
    page->documentSize(h, w);
    EXPECT_GE(h, 3000);
    EXPECT_GE(w, 3000);
    EXPECT_EQ(page->documentTitle(), "元素");
    EXPECT_EQ(page->charset(), "UTF-8");
    EXPECT_EQ(page->location(), fixtureUrl("elements.html"));
    EXPECT_EQ(page->domain(), "");
    EXPECT_NE(page->documentText().find("深处"), std::string::npos);
    EXPECT_NE(page->documentHtml().find("<table id=\"tbl\">"), std::string::npos);
}

TEST(ElementOperations, TextareasFormsAndHtml) {
    auto page = openPage(fixtureUrl("elements.html"));
    EXPECT_EQ(page->textareaTextOf("id=ta"), "原文");
    EXPECT_TRUE(page->setTextareaTextOf("id=ta", "新文"));
    EXPECT_EQ(page->textareaTextOf("id=ta"), "新文");
    EXPECT_TRUE(page->setInnerHtmlOf("id=inner", "<i>斜</i>"));
    EXPECT_EQ(page->innerHtmlOf("id=inner"), "<i>斜</i>");
    EXPECT_EQ(page->divText("id=inner"), "斜");
    // A query matching nothing reads empty and makes a write return false.
    EXPECT_EQ(page->divHtml("id=nothing"), "");
    EXPECT_FALSE(page->setValueOf("id=nothing", "x"));
}

TEST(ElementOperations, HighlightWrapsEveryOccurrenceWithDefaultColours) {
    auto page = openPage(fixtureUrl("elements.html"));
    // The match ignores case: Hello, hello and HELLO each get a font element with red text on the
    // default background, and the text itself is unchanged.
    page->highlightText("hello");
    EXPECT_EQ(page->evaluateScript("document.querySelectorAll('#words font').length"), "3");
    EXPECT_EQ(page->evaluateScript("document.querySelector('#words font').style.color"),
              "rgb(255, 0, 0)");
    EXPECT_EQ(page->evaluateScript("document.querySelector('#words font').style.backgroundColor"),
              "rgb(214, 242, 13)");
    EXPECT_EQ(page->evaluateScript("document.getElementById('words').textContent"),
              "Hello world, hello again. HELLO!");
    // Colours go into the style object: markup in them changes nothing else.
    page->highlightText("world", "00ff00'><img src=x onerror=alert(1)>", "", true);
    EXPECT_EQ(page->evaluateScript("document.querySelectorAll('#words img').length"), "0");
    EXPECT_EQ(page->evaluateScript("document.querySelectorAll('#words b').length"), "1");
}

TEST(ElementOperations, FireEventDispatchesTheStandardEvent) {
    auto page = openPage(fixtureUrl("elements.html"));
    // b1 starts disabled in the fixture, and a disabled button gets no click, so it is enabled
    // before the listener is added.
    page->runScript(
        "document.getElementById('b1').disabled = false;"
        "document.getElementById('b1').addEventListener('click', () => document.title = 'fired')");
    PageObject b = byId(*page, "b1");
    // The event is named in its "on" form, yet a listener added with addEventListener runs, so a
    // real click event is dispatched.
    EXPECT_TRUE(page->fireEvent(b, "onclick"));
    EXPECT_EQ(page->documentTitle(), "fired");
}

TEST(ElementOperations, PicturesShowTheElementNotWhatLiesOverIt) {
    auto page = openPage(fixtureUrl("covered.html"));
    // Reads the middle pixel of the picture, and its size.
    auto middle = [](const std::vector<unsigned char>& bmp, int& width, int& height) {
        const BmpPicture picture(bmp);
        width = picture.width;
        height = picture.height;
        return picture.pixel(width / 2, height - 1 - height / 2);
    };
    int width = 0, height = 0;

    // The picture element comes back as its own picture at the size the page shows it, though
    // another element covers it.
    auto picture = page->elementImageOf("class=pic");
    // More than 54 bytes means pixel data follows the headers.
    ASSERT_GT(picture.size(), 54u);
    // The picture's own colour, not the covering element's, read as 0xRRGGBB.
    EXPECT_EQ(middle(picture, width, height), 0xC81E1E);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 50);

    // Any other element is its box as the page renders it.
    auto panel = page->elementImageOf("class=panel");
    ASSERT_GT(panel.size(), 54u);
    EXPECT_EQ(middle(panel, width, height), 0x0000FF);
    EXPECT_EQ(width, 40);
}

TEST(ElementOperations, PicturesForADenseScreenAreRenderedAtItsScale) {
    auto page = openPage(fixtureUrl("dense.html"));
    // The panel is 40 x 20 page pixels, black for 10.5 of them, then white. Rendered at scale 2
    // the edge falls between two device pixels, and 21 of them are black: a number no picture of
    // scale 1 enlarged can have.
    struct Row {
        double scale;
        int width, height;
        std::vector<int> blackPixels;
    };
    // Allowed black counts per row. At scale 1 the 10.5 pixel edge rounds to 10 or 11, and at 1.5
    // the 15.75 pixel edge gives 15 or 16. Only scale 2 lands on a single count, 21.
    const Row rows[] = {
        {1, 40, 20, {10, 11}},
        {2, 80, 40, {21}},
        {1.5, 60, 30, {15, 16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        // The scale stays set on the page for the later pictures in the loop.
        page->setPictureScale(row.scale);
        const auto bytes = page->elementImageOf("class=panel");
        ASSERT_GT(bytes.size(), 54u);
        const BmpPicture panel(bytes);
        ASSERT_EQ(panel.width, row.width);
        ASSERT_EQ(panel.height, row.height);
        // The top, middle and bottom rows must agree, so the edge is straight from top to bottom.
        for (int y : {0, panel.height / 2, panel.height - 1}) {
            int black = 0;
            for (int x = 0; x < panel.width; ++x) {
                const int pixel = panel.pixel(x, y);
                // Sharp: every pixel is the bar's or the ground's, none a blend of the two.
                ASSERT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << std::hex << pixel << " at " << x;
                black += pixel == 0;
            }
            // Any count outside the row's list fails and reports the count and the row.
            EXPECT_NE(std::find(row.blackPixels.begin(), row.blackPixels.end(), black),
                      row.blackPixels.end())
                << black << " black in row " << y;
        }
        // A picture element comes from its own picture, at its size on the page times the scale.
        const auto pictureBytes = page->elementImageOf("class=pic");
        const BmpPicture picture(pictureBytes);
        // Page size times scale: at 1.5 that is 30 by 15. The int width is compared with a double
        // product.
        EXPECT_EQ(picture.width, 20 * row.scale);
        EXPECT_EQ(picture.height, 10 * row.scale);
    }
}
