#pragma once
// Makes the pit windows available through the dialog service under their class names: the sheet
// and the old dialog of a pit's Edit Data, the pit data base editors and the inlet capacity wizards.
void RegisterPitDialogs();
