**PIPES
Pit1 Pit2 Renamed
Pit2 Pit3 Other
No Such
**PITS
Pit1 0.5 0.6
Pit4 1.2
