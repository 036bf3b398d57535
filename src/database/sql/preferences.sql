-- The five preference rows; every value starts off.
INSERT INTO UserPreferences (Id, CatPreferenceId, Value) VALUES
  (1, 1, '0'),  -- AUTOLOGIN
  (2, 2, '0'),  -- PREFERREDEXAM
  (3, 3, '0'),  -- QUDRATSTARTLEVELPLAYED
  (4, 4, '0'),  -- TEHSILISTARTLEVELPLAYED
  (5, 5, '0');  -- FILLLOGIN
