namespace formatter {}
