// The N key and the tuner dialog: one dialog at a time, opened again after
// its close, always with the first selections.
#include <gtest/gtest.h>

#include "tests/eval/net_test_support.h"
#include "tests/gui/gui_fixture.h"

TEST_F(GuiTest, NKeyOpensOneTunerDialogAndAgainAfterItsClose) {
    ensureNetRegistry();
    onKeyDown('N', false);
    ASSERT_EQ(host.tunerOpenings, 1);
    ASSERT_NE(host.tunerLogic, nullptr);
    EXPECT_EQ(getComboText(host.tunerDialog, IDC_TUNER_NET), "General");
    onKeyDown('N', false);
    EXPECT_EQ(host.tunerOpenings, 1);

    host.tunerDialog.listSelect(IDC_TUNER_OPENINGS, 0);
    EXPECT_TRUE(host.tunerDialog.press(*host.tunerLogic, DialogIdCancel));
    EXPECT_TRUE(host.tunerDialog.ended);
    EXPECT_FALSE(host.tunerLogic->isOpen());
    onKeyDown('N', false);
    EXPECT_EQ(host.tunerOpenings, 2);
    EXPECT_EQ(getComboText(host.tunerDialog, IDC_TUNER_OPENINGS), "Hert500.pgn");
    host.tunerDialog.press(*host.tunerLogic, DialogIdCancel);
}
