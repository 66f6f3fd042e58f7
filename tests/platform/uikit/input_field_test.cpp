// Input fields: focus by click, typed text and editing keys from engine::Input, the character
// rules of each content type, the character limit, the validation delegate, CJK text, masking,
// and the value-changed and end-edit events.
#include "platform/uikit/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/uikit/text.h"
#include "tests/platform/uikit/controls_fixture.h"

namespace keel::testing {
namespace {

using uikit::InputField;
using uikit::Text;
using ContentType = InputField::ContentType;

class InputFieldTest : public ControlsTest {
protected:
    InputFieldTest() {
        field = Control<InputField>("name", root, {100, 300, 300, 40});
        field->textComponent = Box("Text", field->gameObject(), {0, 0, 300, 40})->AddComponent<Text>();
        placeholder = Box("Placeholder", field->gameObject(), {0, 0, 300, 40})->AddComponent<Text>();
        placeholder->setText("输入名字");
        field->placeholder = placeholder;
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
        Frame();
    }
    // The engine goes before the recorded events: a focused field ends its edit as it goes.
    ~InputFieldTest() override { ResetEngine(); }
    void Focus() { Tap({150, 320}); }
    // Focuses the field, types text into it one frame and returns what it holds.
    std::string Typed(const std::string& text) {
        Focus();
        Type(text);
        return field->text();
    }

    InputField* field;
    Text* placeholder;
    std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, AClickFocusesAndTypedTextArrivesUntilReturn) {
    Type("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(placeholder->enabled());
    Focus();
    EXPECT_TRUE(field->isFocused());
    Type("ab");
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(field->textComponent->text(), "ab");
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab"}));  // one per change
    Key(KeyCode::Backspace);
    Type("c");
    Key(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"ac"}));
    Type("x");
    EXPECT_EQ(field->text(), "ac");
}

TEST_F(InputFieldTest, EditingEndsOnEscapeWithTheOldTextAndWhenFocusMovesAway) {
    field->setText("old");
    changes.clear();
    Focus();
    Type("er");
    Key(KeyCode::Escape);
    EXPECT_EQ(field->text(), "old");
    EXPECT_EQ(changes, (std::vector<std::string>{"olde", "older", "old"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"old"}));

    Focus();
    Type("!");
    Tap({1000, 600});  // a press elsewhere takes the selection away
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"old", "old!"}));
}

TEST_F(InputFieldTest, TypingGoesToTheFieldLastClicked) {
    auto* other = Control<InputField>("other", root, {100, 200, 300, 40});
    Frame();
    Focus();
    Type("a");
    Tap({150, 220});  // the other field takes the focus
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(other->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"a"}));
    Type("b");
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(other->text(), "b");
    other->interactable = false;  // a field that can't be used ends its edit
    Frame();
    Type("c");
    EXPECT_EQ(other->text(), "b");
    EXPECT_FALSE(other->isFocused());
}

TEST_F(InputFieldTest, EachContentTypeLetsInItsOwnCharacters) {
    struct Case {
        ContentType type;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {ContentType::Standard, "a-1 名!", "a-1 名!"},
        {ContentType::IntegerNumber, "-12-3.4a", "-1234"},
        {ContentType::DecimalNumber, "-1.2.3e", "-1.23"},
        {ContentType::Pin, "-12a34", "1234"},
        {ContentType::Alphanumeric, "ab-9_Z名", "ab9Z"},
        {ContentType::Name, " john  o''neil3 王", "John O'neil 王"},
        {ContentType::EmailAddress, "a..b@c@d.名e", "a.b@cd.e"},
        {ContentType::Password, "pa ss", "pa ss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->SetTextWithoutNotify("");
        field->contentType = c.type;
        EXPECT_EQ(Typed(c.typed), c.kept);
        Key(KeyCode::Return);
    }
}

TEST_F(InputFieldTest, TheLimitCountsCharactersAndBackspaceRemovesOneCjkCharacter) {
    field->characterLimit = 3;
    EXPECT_EQ(Typed("你好世界"), "你好世");
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "你好");
    field->setText("一二三四五");  // set text is cut to the limit too
    EXPECT_EQ(field->text(), "一二三");
    Key(KeyCode::Home);
    Type("零");  // full: refused
    Key(KeyCode::Delete);
    Type("零");
    EXPECT_EQ(field->text(), "零二三");
}

TEST_F(InputFieldTest, TheValidationDelegateSeesTextAndPositionAndMayRefuseOrChange) {
    std::vector<int> positions;
    field->onValidateInput = [&](const std::string& text, int pos, char32_t ch) -> char32_t {
        EXPECT_EQ(static_cast<size_t>(pos), uikit::DecodeUtf8(text).size());
        positions.push_back(pos);
        if (ch == '7') return 0;
        return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    };
    field->contentType = ContentType::Alphanumeric;
    EXPECT_EQ(Typed("a7b-c名"), "ABC");  // '-' and '名' never reach it
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 1, 2}));
}

TEST_F(InputFieldTest, PasswordsAndPinsShowMaskedInTheirText) {
    field->contentType = ContentType::Password;
    EXPECT_EQ(Typed("秘密pw"), "秘密pw");
    EXPECT_EQ(field->textComponent->text(), "****");
    field->contentType = ContentType::Pin;
    field->setText("1234");
    EXPECT_EQ(field->textComponent->text(), "****");
    field->contentType = ContentType::Standard;
    Frame();
    EXPECT_EQ(field->textComponent->text(), "1234");
}

}  // namespace
}  // namespace keel::testing
