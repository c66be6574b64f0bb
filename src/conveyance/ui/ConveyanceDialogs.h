#pragma once
// Makes every dialog of the pipes and channels, and of their data bases, available through the
// dialog service under its class name.
void RegisterConveyanceDialogs();
