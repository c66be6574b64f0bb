#pragma once
// The system's colour dialog as the model asks for it through the dialog service ("CColorDialog",
// with a CColourDialogData).

void RegisterColorDialog();
