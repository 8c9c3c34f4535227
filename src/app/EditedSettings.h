// The face of the document that the settings windows edit: the program-wide settings of
// conf.mdb and the open project's [General] settings, each read and saved as one value.
#pragma once

#include "config/ProgramSettings.h"
#include "config/ProjectSettings.h"

namespace quarn {

class CDaoViewDoc;

class EditedSettings {
  public:
    virtual ~EditedSettings() = default;
    // The program-wide settings as last loaded or saved.
    virtual const ProgramSettings& Program() const = 0;
    // The open project's settings as last loaded or saved.
    virtual const ProjectSettings& Project() const = 0;
    // Takes the edited program-wide settings (visit time-out, common words, log date format,
    // alias mode, time zone) and writes the changed ones to conf.mdb; false when a write failed
    // (the settings the document holds are the ones it could keep).
    virtual bool SaveProgram(const ProgramSettings& edited) = 0;
    // Takes the edited project settings (click paths, query policy, tracking page, sub domains,
    // identity cookies, character sets) and writes the changed ones to the project database;
    // false when a write failed.
    virtual bool SaveProject(const ProjectSettings& edited) = 0;
};

// The settings of a document (which must outlive it).
class DocumentSettings final : public EditedSettings {
  public:
    explicit DocumentSettings(CDaoViewDoc& doc) : doc_(doc) {}
    const ProgramSettings& Program() const override;
    const ProjectSettings& Project() const override;
    bool SaveProgram(const ProgramSettings& edited) override;
    bool SaveProject(const ProjectSettings& edited) override;

  private:
    CDaoViewDoc& doc_;
};

} // namespace quarn
