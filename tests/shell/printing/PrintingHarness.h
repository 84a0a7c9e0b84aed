// Driving the printing dialogs and the preview through their real widgets: a script runs once
// the next modal window is up and plays the user with QTest; the scripted desktop records the
// messages. A notes document with a view gives the printouts their current note.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "document/TVelDocument.h"
#include "frontend/TKScriptedDesktop.h"
#include "tests/shell/ModalScript.h"
#include "tests/shell/QtTestApp.h"

using qttest::EnsureApplication;
using TScript = modal::TScript;
using modal::Button;
using modal::Click;
using modal::Field;
using modal::Retype;
using modal::WhenModal;

// n notes whose texts are words w<note>-<k>, so every page starts with a word of its own.
inline void FillNotes(TVelDocument& doc, int notes, int words)
{
    for (int n = 0; n < notes; ++n) {
        std::string text;
        for (int k = 0; k < words; ++k)
            text += "w" + std::to_string(n) + "-" + std::to_string(k) + (k % 8 == 7 ? "\r\n" : " ");
        char title[16];
        std::snprintf(title, sizeof title, "Note %04d", n);
        (void)doc.AddNote(std::make_unique<TVelNote>(title, text));
    }
}
