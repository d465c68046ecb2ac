// Signed firmware in the window: a file whose signature does not verify is
// refused in an error box with nothing written, and a valid signature is
// shown in the log, by a key of the user's keys folder.
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "device/minisign_format.h"
#include "sim/ldr_file.h"
#include "sim/sim_control.h"
#include "tests/app/sim_form_fixture.h"
#include "tests/device/minisign_signer.h"
#include "widgets/file_chooser.h"

namespace {

// Gives a test one key the program knows and one way to hand it a firmware file. SetUp puts the
// public half of key_ where the program looks for keys, and ChooseSignedFile writes a file with
// its signature and sets the answer of the file dialog. The test then clicks the update button and
// looks at the log, the boxes and the flash.
class WindowSignatureTest : public SimFormTest {
  protected:
    void SetUp() override {
        SimFormTest::SetUp();
        // The value is copied into a string before setenv, because the pointer from getenv need
        // not stay valid once the environment changes.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            oldConfigHome_ = old;
        }
        // The user's keys: touchflash/keys in the configuration folder.
        ::setenv("XDG_CONFIG_HOME", folder_.filePath("config").toStdString().c_str(), 1);
        // This key alone is written to the folder, so a signature by another key made in a test
        // comes from a stranger.
        WriteText(folder_.filePath("config/touchflash/keys/line.pub").toStdString(),
                  FormatMinisignPublicKey(key_.publicKey));
    }
    // Undoes SetUp in reverse, the base class last. A variable that was not set before is unset
    // again, since an empty value is not the same as none.
    void TearDown() override {
        SetFileDialogRunner(nullptr);
        if (oldConfigHome_) {
            ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        SimFormTest::TearDown();
    }

    static void WriteText(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // A file for the default controller, signed by `signer` with `comment`
    // (the comment altered afterwards when `alterComment`), chosen in the dialog.
    std::string ChooseSignedFile(const SigningKey& signer, const std::string& comment,
                                 bool alterComment = false) {
        sim::LdrContents contents;
        contents.appVersion = 123;
        contents.data = sim::MarkedFirmwareData(123, 96);
        const std::vector<uint8_t> bytes = sim::BuildLdrFile(contents);
        const std::string path = folder_.filePath("board.LDR").toStdString();
        EXPECT_TRUE(sim::WriteBytesToFile(path, bytes));
        // The signature covers the bytes of the whole file, the same ones just written to disk.
        MinisignSignature signature =
            SignFile(signer, bytes, MinisignAlgorithm::kPrehashed, comment);
        // Altered after signing, the comment no longer matches the signature made over it, while
        // the signature of the file's bytes still holds. That separates this failure from a
        // damaged file.
        if (alterComment) {
            signature.trustedComment += "!";
        }
        // The signature lies beside the file as board.LDR.minisig. A second call in one test
        // overwrites both files.
        WriteText(path + ".minisig", FormatMinisignSignature(signature));
        // The path is captured by value, because the dialog opens at a later click, when this
        // function has returned.
        SetFileDialogRunner([path](QFileDialog& dialog) {
            dialog.selectFile(QString::fromStdString(path));
            return true;
        });
        return path;
    }

    // Reads 128 bytes, more than the 96 of data in the test's file. Both 0xFF and 0 count as
    // empty; one byte of another value makes this false.
    bool FlashIsEmpty() {
        std::vector<uint8_t> flash(128);
        sim_get_flash(0, flash.data(), static_cast<unsigned int>(flash.size()));
        return std::ranges::all_of(flash, [](uint8_t b) { return b == 0xFF || b == 0; });
    }

    const SigningKey key_ = MakeSigningKey();
    // Empty when the variable was not set before the test.
    std::optional<std::string> oldConfigHome_;
};

TEST_F(WindowSignatureTest, AValidSignatureIsShownInTheLog) {
    TMainForm& form = MakeForm();
    // The reset button starts disabled and comes on with the controller, so this waits for the
    // connection.
    ASSERT_TRUE(WaitFor([&] { return form.SpeedButtonReset->isEnabled(); }, 5000));
    ChooseSignedFile(key_, "release 1.23 for line 4");
    form.SpeedButtonUpdateDevice->click();
    const std::string line = "Подпись ключом    " + MinisignKeyIdText(key_.publicKey.keyId) +
                             " \"release 1.23 for line 4\"";
    EXPECT_TRUE(form.Memo->toPlainText().contains(QString::fromStdString(line)))
        << form.Memo->toPlainText().toStdString();
    // The file's version number 123 is shown as 1.23.
    EXPECT_EQ(form.PanelMenu->text(), QString::fromUtf8("Устройство обновлено до версии 1.23"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(WindowSignatureTest, ASignatureThatDoesNotVerifyIsRefusedInABox) {
    struct Case {
        const char* what;
        bool stranger;
        bool alterComment;
        std::string text;
    };
    const SigningKey stranger = MakeSigningKey();
    const Case cases[] = {
        {"a stranger's key", true, false,
         "Файл \"board.LDR\" подписан ключом " + MinisignKeyIdText(stranger.publicKey.keyId) +
             ", которому нет доверия"},
        {"the trusted comment altered", false, true,
         "Доверенный комментарий подписи файла \"board.LDR\" не проходит проверку"},
    };
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return form.SpeedButtonReset->isEnabled(); }, 5000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes of the case before are dropped, so that the count below is of this case alone.
        boxes_.clear();
        ChooseSignedFile(c.stranger ? stranger : key_, "release 1.23", c.alterComment);
        form.SpeedButtonUpdateDevice->click();
        // Stops here on another count, since the next lines read the first box.
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
        EXPECT_EQ(boxes_[0].text, c.text);
        EXPECT_TRUE(FlashIsEmpty());
        EXPECT_FALSE(form.Memo->toPlainText().contains(QString::fromUtf8("Подпись ключом")));
        // The window goes on: the buttons come back with the controller.
        EXPECT_TRUE(WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled(); }, 5000));
    }
}

}  // namespace
